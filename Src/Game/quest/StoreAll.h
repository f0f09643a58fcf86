#pragma once

#include "Corvane/Core/Base/Singletone.h"

#include <map>
#include <string>

namespace Sexy
{

class QstScene;

// The level store: every scene made so far, by name. It owns them.
class StoreAll : public base::Singletone<StoreAll>
{
public:
    StoreAll() = default;
    ~StoreAll() override;

    // The stored scene; one not made yet is made and initialised, and kept whatever its
    // initialisation answers.
    QstScene* GetLevel(const std::wstring& name);
    // Deletes every stored scene.
    void ReleaseAll();

    std::map<std::wstring, QstScene*> m_levels;
};

} // namespace Sexy
