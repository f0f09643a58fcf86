/*
 * Guards a page by running CheckContext before each call and passing the call on only when that
 * succeeds. CheckContext gets the method's full signature as text, so a changed signature needs
 * its string changed too. A refused call returns 0, false or null and leaves the page untouched.
 * The proxy keeps no count of its own: AddRef and Release work on the page's count, and the proxy
 * deletes itself when that reaches zero.
 */
#include "tidelink/Context.h"
#include "tidelink/PageInterface.h"

namespace tidelink
{

unsigned long IMoreGamesUI_Proxy::AddRef()
{
    if (!CheckContext("virtual unsigned long tidelink::IMoreGamesUI_Proxy::AddRef()"))
        return 0;
    return m_inner->AddRef();
}

// The count is kept in a local because no member may be touched after "delete this". A 0 can also
// come from a refused call, in which case neither the page nor the proxy has been released.
unsigned long IMoreGamesUI_Proxy::Release()
{
    if (!CheckContext("virtual unsigned long tidelink::IMoreGamesUI_Proxy::Release()"))
        return 0;
    const unsigned long left = m_inner->Release();
    if (left == 0)
        delete this;
    return left;
}

// A refused call answers 0, which a host cannot tell from a hidden or loading page.
int IMoreGamesUI_Proxy::GetState()
{
    if (!CheckContext("virtual int tidelink::IMoreGamesUI_Proxy::GetState()"))
        return 0;
    return m_inner->GetState();
}

bool IMoreGamesUI_Proxy::SetState(int state)
{
    if (!CheckContext("virtual bool tidelink::IMoreGamesUI_Proxy::SetState(int)"))
        return false;
    return m_inner->SetState(state);
}

int IMoreGamesUI_Proxy::Render()
{
    if (!CheckContext("virtual int tidelink::IMoreGamesUI_Proxy::Render()"))
        return 0;
    return m_inner->Render();
}

// False on refusal reads as "event not taken", the same answer the page gives for input it leaves
// to the host.
bool IMoreGamesUI_Proxy::OnPointerPressed(int x, int y)
{
    if (!CheckContext("virtual bool tidelink::IMoreGamesUI_Proxy::OnPointerPressed(int, int)"))
        return false;
    return m_inner->OnPointerPressed(x, y);
}

bool IMoreGamesUI_Proxy::OnPointerReleased(int x, int y)
{
    if (!CheckContext("virtual bool tidelink::IMoreGamesUI_Proxy::OnPointerReleased(int, int)"))
        return false;
    return m_inner->OnPointerReleased(x, y);
}

bool IMoreGamesUI_Proxy::OnPointerMoved(int x, int y)
{
    if (!CheckContext("virtual bool tidelink::IMoreGamesUI_Proxy::OnPointerMoved(int, int)"))
        return false;
    return m_inner->OnPointerMoved(x, y);
}

bool IMoreGamesUI_Proxy::OnKeyPressed(int key)
{
    if (!CheckContext("virtual bool tidelink::IMoreGamesUI_Proxy::OnKeyPressed(int)"))
        return false;
    return m_inner->OnKeyPressed(key);
}

bool IMoreGamesUI_Proxy::OnKeyReleased(int key)
{
    if (!CheckContext("virtual bool tidelink::IMoreGamesUI_Proxy::OnKeyReleased(int)"))
        return false;
    return m_inner->OnKeyReleased(key);
}

bool IMoreGamesUI_Proxy::OnChar(unsigned int character)
{
    if (!CheckContext("virtual bool tidelink::IMoreGamesUI_Proxy::OnChar(unsigned int)"))
        return false;
    return m_inner->OnChar(character);
}

// Null covers both a refused call and a name that no element answers.
const char* IMoreGamesUI_Proxy::GetProperty(const char* name)
{
    if (!CheckContext("virtual const char *tidelink::IMoreGamesUI_Proxy::GetProperty(const char *)"))
        return nullptr;
    return m_inner->GetProperty(name);
}

bool IMoreGamesUI_Proxy::SetProperty(const char* name, const char* value)
{
    if (!CheckContext("virtual bool tidelink::IMoreGamesUI_Proxy::SetProperty(const char *, const char *)"))
        return false;
    return m_inner->SetProperty(name, value);
}

void IMoreGamesUI_Proxy::SetEventHandler(IEventHandler* handler)
{
    if (!CheckContext("virtual void tidelink::IMoreGamesUI_Proxy::SetEventHandler(tidelink::IEventHandler *)"))
        return;
    m_inner->SetEventHandler(handler);
}

} // namespace tidelink
