#include "formats/LoadRecords.h"

#include "files/PathUtils.h"

#include <algorithm>

namespace mvs
{
juce::String loadErrorText(LoadError code)
{
    switch (code)
    {
        case LoadError::ok: return {};
        case LoadError::fileNotFound: return juce::String::fromUTF8("Arquivo não encontrado. Ele pode ter sido movido ou removido.");
        case LoadError::cannotOpen: return juce::String::fromUTF8("Não foi possível abrir o arquivo (sem permissão de leitura).");
        case LoadError::invalidFormat: return juce::String::fromUTF8("O arquivo não é um SoundFont SF2 ou SFZ válido.");
        case LoadError::corrupted: return juce::String::fromUTF8("O arquivo está corrompido ou incompleto.");
        case LoadError::readFailed: return juce::String::fromUTF8("A leitura do arquivo parou no meio e o timbre viria sem a maior parte das notas. Se ele está na nuvem (Google Drive, OneDrive) ou num cartão, copie para a memória do aparelho.");
        case LoadError::unsupported: return juce::String::fromUTF8("Formato não suportado nesta versão (ex.: SF3 com samples comprimidos).");
        case LoadError::presetNotFound: return juce::String::fromUTF8("O instrumento (preset) não existe neste arquivo.");
        case LoadError::noSamples: return juce::String::fromUTF8("O preset não contém samples reproduzíveis.");
        case LoadError::sampleMissing: return juce::String::fromUTF8("Um ou mais samples referenciados pelo SFZ não foram encontrados.");
        case LoadError::tooLarge: return juce::String::fromUTF8("O instrumento é grande demais para a memória disponível neste dispositivo.");
        case LoadError::cancelled: return juce::String::fromUTF8("Carregamento cancelado.");
        case LoadError::outOfMemory: return juce::String::fromUTF8("Memória insuficiente para carregar o instrumento.");
    }
    return "Erro desconhecido.";
}

juce::String loadErrorName(LoadError code)
{
    switch (code)
    {
        case LoadError::ok: return "ok";
        case LoadError::fileNotFound: return "fileNotFound";
        case LoadError::cannotOpen: return "cannotOpen";
        case LoadError::invalidFormat: return "invalidFormat";
        case LoadError::corrupted: return "corrupted";
        case LoadError::readFailed: return "readFailed";
        case LoadError::unsupported: return "unsupported";
        case LoadError::presetNotFound: return "presetNotFound";
        case LoadError::noSamples: return "noSamples";
        case LoadError::sampleMissing: return "sampleMissing";
        case LoadError::tooLarge: return "tooLarge";
        case LoadError::cancelled: return "cancelled";
        case LoadError::outOfMemory: return "outOfMemory";
    }
    return "?";
}

FileReference LoadRequest::effectiveFile() const
{
    if (file.path.isEmpty() && file.bookmark.isEmpty() && path.isNotEmpty())
    {
        FileReference fromPath;
        fromPath.path = path;
        fromPath.fileName = fileNamePart(path);
        return fromPath;
    }
    return file;
}

LoadResult::LoadResult(const LoadRequest& request)
    : layer(request.layer), path(request.path), presetIndex(request.presetIndex), name(request.name), file(request.file)
{
}

juce::String LoadResult::userMessage() const
{
    auto text = loadErrorText(code);
    if (detail.isNotEmpty())
        text << " " << detail;
    return text;
}

std::int64_t instrumentMemoryCeiling()
{
    // JUCE on Linux reports whole MiB already; the figure is used as it is.
    const std::int64_t megabytes = juce::SystemStats::getMemorySizeInMegabytes();
    return std::max<std::int64_t>(megabytes * 524288, std::int64_t{1} << 30);
}

std::int64_t instrumentMemoryBytes(const Instrument& instrument)
{
    std::int64_t total = 0;
    for (const auto& s : instrument.samples)
        if (s.externalData == nullptr)
            total += std::int64_t{s.isFloat ? 4 : 2} * s.frames * s.channels;
    return total;
}
} // namespace mvs
