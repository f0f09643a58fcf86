#include "Corvane/Core/Sound/ResourceSound.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/FileManager.h"
#include "Platform/Bass/bass.h"

#include <iterator>
#include <memory>
#include <vector>

namespace resource
{

namespace
{
constexpr const wchar_t* kExtensions[] = {L"", L".ogg", L".wav"};
} // namespace

ResourceSound::~ResourceSound()
{
    // The manager unloads before deleting; this only covers an object dropped while loaded.
    if (m_sample)
        BASS_SampleFree(m_sample);
}

CVResultEnum ResourceSound::DoLoad()
{
    std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->CreateFileInfo(
        m_name, kExtensions, unsigned(std::size(kExtensions))));
    if (!info)
    {
        CV_LOG_ERROR(L"sound not found: %s", m_name);
        return CV_FAIL;
    }
    std::unique_ptr<base::Stream> stream(info->Open());
    if (!stream)
    {
        CV_LOG_ERROR(L"sound cannot be opened: %s", m_name);
        return CV_FAIL;
    }
    const uint32_t size = stream->GetSize();
    std::vector<uint8_t> bytes(size_t(size) + 1, 0);
    // A short read leaves zeros, which the decoder meets as damaged data.
    stream->Read(bytes.data(), size);
    m_sample = BASS_SampleLoad(1, bytes.data(), 0, size, 65535, 0);
    if (!m_sample)
        CV_LOG_ERROR(L"sound cannot be decoded: %s", m_name);
    // Loaded either way: a sample the layer refuses plays as silence.
    return CV_OK;
}

CVResultEnum ResourceSound::DoUnload()
{
    BASS_SampleFree(m_sample);
    m_sample = 0;
    return CV_OK;
}

} // namespace resource
