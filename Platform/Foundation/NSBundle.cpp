#include "Platform/Foundation/NSBundle.h"

#include <filesystem>
#include <system_error>

NSBundle NSBundle::bundleForExecutable(const std::string& executablePath)
{
    NSBundle bundle;
    bundle.m_executablePath = executablePath;
    const std::filesystem::path exe(executablePath);
    bundle.m_resourcePath = (exe.parent_path() / ".." / "Resources").lexically_normal().string();
    if (bundle.m_resourcePath.size() > 1 && bundle.m_resourcePath.back() == '/')
        bundle.m_resourcePath.pop_back();
    return bundle;
}

NSBundle& NSBundle::mainBundle()
{
    static NSBundle bundle = []
    {
        std::error_code error;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            exe = std::filesystem::current_path(error) / "Corvane";
        return bundleForExecutable(exe.string());
    }();
    return bundle;
}
