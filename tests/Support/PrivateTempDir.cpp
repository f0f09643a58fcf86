// Every test process gets a folder of its own for its temporary files: TEST_TMPDIR, which
// testing::TempDir() reads, and TMPDIR for the programs it starts. CTest runs the cases of one
// executable side by side, and other checkouts run the same tests on the same machine, so a fixed
// name under /tmp would be written by two runs at once. The folder goes when the process ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

struct PrivateTempDir
{
    std::string path;
    pid_t owner = getpid();

    PrivateTempDir()
    {
        const char* base = std::getenv("TMPDIR");
        const std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            return;
        path = name.data();
        setenv("TEST_TMPDIR", (path + "/").c_str(), 1);
        setenv("TMPDIR", path.c_str(), 1);
    }

    ~PrivateTempDir()
    {
        // A forked child that exits normally must not take its parent's folder with it.
        if (path.empty() || getpid() != owner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const PrivateTempDir gPrivateTempDir;

} // namespace
