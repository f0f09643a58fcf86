#pragma once

// What the library's pages show to the host and what the host hands them: the page interface
// (every factory returns it wrapped in a proxy that runs the context check first), the drawing
// interface the host implements, and the host's callback for buttons without an action.

#include "tidelink/kd/kd.h"

namespace tidelink
{

// A button without an action reports its id here. Not owned by the page.
class IEventHandler
{
public:
    virtual void OnButtonClicked(const char* id) = 0;

protected:
    ~IEventHandler() = default;
};

struct TViewport
{
    KDint32 x = 0;
    KDint32 y = 0;
    KDint32 width = 0;
    KDint32 height = 0;
    bool operator==(const TViewport&) const = default;
};

// The host's drawing interface; the pages keep a pointer to it, never ownership.
class IGraphicsDevice
{
public:
    // flags bit: the device takes textures of any size; without it images are cut into
    // power-of-two tiles.
    static constexpr KDuint8 kAnyTextureSize = 1;

    virtual TViewport GetViewport() = 0;
    // Pixels are width x height RGBA8888, rows top to bottom without gaps. Null on failure.
    virtual void* CreateTexture(KDint32 width, KDint32 height, const void* pixels) = 0;
    virtual void ReleaseTexture(void* texture) = 0;
    // The width x height part at (srcX, srcY) drawn unscaled at (x, y); colour is ARGB. A null
    // texture fills the rectangle with the colour.
    virtual void Draw(void* texture, KDint32 x, KDint32 y, KDint32 srcX, KDint32 srcY, KDint32 width,
                      KDint32 height, KDuint32 colour) = 0;
    virtual void SetTransform(const float* /*matrix*/) {}

    KDuint8 flags = 0;

protected:
    ~IGraphicsDevice() = default;
};

// The device of a page made without one: the main screen's size, a dummy texture handle, nothing
// drawn. Textures are tiled, as on a device of limited size.
class NullGraphicsDevice final : public IGraphicsDevice
{
public:
    static constexpr KDuintptr kTexture = 0xDEADBEEF;

    TViewport GetViewport() override;
    void* CreateTexture(KDint32 width, KDint32 height, const void* pixels) override;
    void ReleaseTexture(void* /*texture*/) override {}
    void Draw(void* /*texture*/, KDint32 /*x*/, KDint32 /*y*/, KDint32 /*srcX*/, KDint32 /*srcY*/, KDint32 /*width*/,
              KDint32 /*height*/, KDuint32 /*colour*/) override
    {
    }
};

// A page, reference-counted; the last Release destroys it.
class IMoreGamesUI
{
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    // 0 hidden or loading .. 100 fully shown.
    virtual int GetState() = 0;
    virtual bool SetState(int state) = 0;
    // One frame: draws through the device and advances the animations.
    virtual int Render() = 0;
    // Viewport pixels; true when the page took the event.
    virtual bool OnPointerPressed(int x, int y) = 0;
    virtual bool OnPointerReleased(int x, int y) = 0;
    virtual bool OnPointerMoved(int x, int y) = 0;
    virtual bool OnKeyPressed(int key) = 0;
    virtual bool OnKeyReleased(int key) = 0;
    virtual bool OnChar(unsigned int character) = 0;
    // "kind.id.property"; null or false when no element answers.
    virtual const char* GetProperty(const char* name) = 0;
    virtual bool SetProperty(const char* name, const char* value) = 0;
    virtual void SetEventHandler(IEventHandler* handler) = 0;

protected:
    ~IMoreGamesUI() = default;
};

// What the factories hand out: every call is checked (started, owner thread) before it reaches
// the page. The proxy owns the page's one reference and goes with it on the last Release. A host
// releases its pages before the library shuts down: afterwards every call, Release too, is
// refused.
class IMoreGamesUI_Proxy final : public IMoreGamesUI
{
public:
    explicit IMoreGamesUI_Proxy(IMoreGamesUI* inner) : m_inner(inner) {}

    unsigned long AddRef() override;
    unsigned long Release() override;
    int GetState() override;
    bool SetState(int state) override;
    int Render() override;
    bool OnPointerPressed(int x, int y) override;
    bool OnPointerReleased(int x, int y) override;
    bool OnPointerMoved(int x, int y) override;
    bool OnKeyPressed(int key) override;
    bool OnKeyReleased(int key) override;
    bool OnChar(unsigned int character) override;
    const char* GetProperty(const char* name) override;
    bool SetProperty(const char* name, const char* value) override;
    void SetEventHandler(IEventHandler* handler) override;

private:
    ~IMoreGamesUI_Proxy() = default;

    IMoreGamesUI* m_inner;
};

} // namespace tidelink
