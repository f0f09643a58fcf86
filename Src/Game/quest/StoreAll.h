#pragma once

#include "Corvane/Core/Base/Singletone.h"

#include <map>
#include <memory>
#include <string>

namespace Sexy
{

class QstScene;

// The level store: every scene made so far, by name. It owns them.
// The scene controller, the story flow, the boards and the video screens call it, on the main
// thread only.
class StoreAll : public base::Singletone<StoreAll>
{
public:
    StoreAll() = default;
    ~StoreAll() override;

    // The stored scene; one not made yet is made with the game's services the game state holds,
    // initialised, and kept whatever its initialisation answers.
    QstScene* GetLevel(const std::wstring& name);
    // Deletes every stored scene.
    void ReleaseAll();

    std::map<std::wstring, std::unique_ptr<QstScene>> m_levels;
};

} // namespace Sexy
