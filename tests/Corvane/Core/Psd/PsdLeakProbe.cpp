// Loads every file of the folders given, with every load kind, and exits; run with the leak checker.
#include "Corvane/Core/Psd/Psd.h"

#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], error))
        {
            const std::string path = entry.path().string();
            for (int kind = psd::LOAD_ALL; kind <= psd::LOAD_THUMBNAIL; ++kind)
            {
                psd::Context* ctx = nullptr;
                if (psd::LoadByKind(&ctx, path.c_str(), psd::ELoadKind(kind)) == 0)
                    psd::Free(ctx);
            }
        }
    }
    return 0;
}
