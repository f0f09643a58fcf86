#pragma once

// Fixture paths, byte streams and loaded resources for the animation tests.

#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace animation::test
{

inline std::wstring FixturePath(const char* name)
{
    return (std::filesystem::path(ANIM_FIXTURES_DIR) / name).wstring();
}

inline std::string FixtureBytes(const char* name)
{
    std::ifstream in(std::filesystem::path(ANIM_FIXTURES_DIR) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline base::MemoryStream StreamOf(const std::string& bytes)
{
    return base::MemoryStream(bytes.data(), uint32_t(bytes.size()));
}

// A loaded (or, on failure, unloaded) resource of the fixture, with the renderer set first.
template <class T> resource::ResPtr<T> LoadFixture(const char* name, render::Render* render, CVResultEnum* result)
{
    resource::ResPtr<T> r = resource::ResourceManager::Instance()->Get<T>(FixturePath(name));
    r->SetRender(render);
    *result = r->IsLoaded() ? CV_OK : r->Load();
    return r;
}

} // namespace animation::test
