/*
 * Wraps the virtual load and unload steps of a resource with a loaded flag that makes repeated
 * calls harmless: they are logged and return CV_OK.
 */
#include "Corvane/Core/Resource/Resource.h"

#include "Corvane/Core/Base/Log.h"

namespace resource
{

CVResultEnum Resource::Init(const std::wstring& name)
{
    m_name = name;
    return DoInit();
}

CVResultEnum Resource::Load()
{
    if (m_loaded)
    {
        CV_LOG_BLOCK(L"Trying to Load already loaded resource '%s'.\n", m_name);
        return CV_OK;
    }
    const CVResultEnum r = DoLoad();
    if (r != CV_OK)
        return r;
    // Set only after success, so a failed load can be tried again.
    m_loaded = true;
    return CV_OK;
}

CVResultEnum Resource::UnLoad()
{
    if (!m_loaded)
    {
        CV_LOG_BLOCK(L"Trying to UnLoad already unloaded resource '%s'.\n", m_name);
        return CV_OK;
    }
    const CVResultEnum r = DoUnload();
    if (r != CV_OK)
        return r;
    m_loaded = false;
    return CV_OK;
}

} // namespace resource
