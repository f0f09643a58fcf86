/*
 * Fakes a page that a menu can create, draw, poke and release, while a test watches from outside.
 * The test writes state and onRender, the menu drives Render and the pointer calls, and the
 * results land in a Log that the test owns. Creation, destruction and pointer calls go to that Log
 * so they can be read after the page has deleted itself, whereas renders lives in the page and
 * dies with it.
 */
#pragma once

// A cross-promotion page as the main menu sees it: reference-counted, its state set by the test,
// every call counted. With picture set it holds one texture of its device from creation to its
// last Release, as the library's pages hold their pictures.

#include "tidelink/PageInterface.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace menu_test
{

class FakePage final : public tidelink::IMoreGamesUI
{
public:
    struct Log
    {
        // Kept by reference, so the Log must outlive its pages; made minus destroyed is the number
        // still alive.
        int made = 0;
        int destroyed = 0;
        std::vector<std::string> calls;
    };

    FakePage(Log& log, std::string name, tidelink::IGraphicsDevice* device, bool picture)
        : m_log(log), m_name(std::move(name)), m_device(device)
    {
        ++m_log.made;
        if (picture && device)
        {
            const unsigned char pixel[4] = {255, 255, 255, 255};
            texture = device->CreateTexture(1, 1, pixel);
        }
    }

    unsigned long AddRef() override { return ++m_references; }
    unsigned long Release() override
    {
        if (--m_references)
            return m_references;
        // The texture goes back through the device before the delete, so the device has to outlive
        // the page.
        if (texture)
            m_device->ReleaseTexture(texture);
        ++m_log.destroyed;
        delete this;
        return 0;
    }
    int GetState() override { return state; }
    bool SetState(int s) override { return state = s, true; }
    int Render() override
    {
        ++renders;
        if (onRender)
            onRender(*this);
        return 0;
    }
    bool OnPointerPressed(int x, int y) override { return Record("press", x, y); }
    bool OnPointerReleased(int x, int y) override { return Record("release", x, y); }
    bool OnPointerMoved(int x, int y) override { return Record("move", x, y); }
    bool OnKeyPressed(int) override { return false; }
    bool OnKeyReleased(int) override { return false; }
    bool OnChar(unsigned int) override { return false; }
    const char* GetProperty(const char*) override { return nullptr; }
    bool SetProperty(const char*, const char*) override { return false; }
    void SetEventHandler(tidelink::IEventHandler*) override {}

    tidelink::IGraphicsDevice* Device() const { return m_device; }

    int state = 0;
    int renders = 0;
    void* texture = nullptr;
    std::function<void(FakePage&)> onRender;

private:
    // Private, so a page can't sit on the stack or be deleted directly; it ends through Release.
    ~FakePage() = default;
    bool Record(const char* what, int x, int y)
    {
        m_log.calls.push_back(m_name + " " + what + " " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }

    Log& m_log;
    std::string m_name;
    tidelink::IGraphicsDevice* m_device;
    // The creator's own reference: one Release without an AddRef destroys the page.
    unsigned long m_references = 1;
};

} // namespace menu_test
