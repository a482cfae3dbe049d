/*
 * Holds a small translation table as text and hands it to the framework, which then looks up its
 * own interface texts in it. The text starts with a language line and a countries line, followed
 * by one quoted pair to a line, the English key on the left and the translation on the right. A
 * key has to match the framework's wording exactly, punctuation included, because a text with no
 * entry is shown untranslated.
 */
#include "plugin/PluginTranslations.h"

#include <juce_core/juce_core.h>

namespace mvs
{
namespace
{
// The same text the standalone program installs. Until the shared copy reaches the resources
// this is its only home; the installer below is the one place to point at it then.
const char* const translationText = "language: pt-BR\n"
                                    "countries: br pt\n"
                                    "\"Output:\" = \"Saida:\"\n"
                                    "\"Input:\" = \"Entrada:\"\n"
                                    "\"Device:\" = \"Dispositivo:\"\n"
                                    "\"Audio device type:\" = \"Tipo de dispositivo:\"\n"
                                    "\"Active output channels:\" = \"Saidas ativas:\"\n"
                                    "\"Active input channels:\" = \"Entradas ativas:\"\n"
                                    "\"Sample rate:\" = \"Amostragem:\"\n"
                                    "\"Audio buffer size:\" = \"Buffer:\"\n"
                                    "\"Test\" = \"Testar\"\n"
                                    "\"Plays a test tone\" = \"Toca um tom de teste\"\n"
                                    "\"Control Panel\" = \"Painel de controle\"\n"
                                    "\"Reset Device\" = \"Reiniciar dispositivo\"\n"
                                    "\"Show advanced settings...\" = \"Mostrar opcoes avancadas...\"\n"
                                    "\"(no audio output channels found)\" = \"(nenhum canal de saida encontrado)\"\n"
                                    "\"(no audio input channels found)\" = \"(nenhum canal de entrada encontrado)\"\n"
                                    "\"Error when trying to open audio device!\" = \"Erro ao abrir o dispositivo de audio!\"\n"
                                    "\"Active MIDI inputs:\" = \"Entradas MIDI ativas:\"\n"
                                    "\"MIDI Output:\" = \"Saida MIDI:\"\n"
                                    "\"No MIDI inputs available\" = \"Nenhuma entrada MIDI disponivel\"\n"
                                    "\"Bluetooth MIDI\" = \"MIDI Bluetooth\"\n"
                                    "\"none\" = \"nenhum\"\n"
                                    "\"<< none >>\" = \"<< nenhum >>\"\n"
                                    "\"Default\" = \"Padrao\"\n"
                                    "\"OK\" = \"OK\"\n"
                                    "\"Cancel\" = \"Cancelar\"\n";
} // namespace

void installPluginTranslations()
{
    // The framework takes ownership of the new object and deletes it when another table replaces
    // it, so it must come from new and no pointer to it may be kept here. The false argument keeps
    // the lookup case-sensitive: "Output:" becomes "Saida:", while "output:" would stay as it is.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(juce::String::fromUTF8(translationText), false));
}
} // namespace mvs
