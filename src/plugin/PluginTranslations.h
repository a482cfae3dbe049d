#pragma once

namespace mvs
{
// Makes the Brazilian-Portuguese table for the framework's own texts the current translation
// table, replacing (and deleting) whichever one was installed. The table is process-wide: each
// new plug-in instance installs an equal one.
void installPluginTranslations();
} // namespace mvs
