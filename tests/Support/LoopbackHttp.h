/*
 * Runs a Python HTTP server as a child process, tied to the life of one object. The constructor
 * makes a temporary folder, writes the routes there, spawns the script with pipes on its input and
 * output, and blocks until the script prints its port. A step that fails just returns early, so
 * callers learn of it only from running() and should ask before using url(). The request log in
 * that folder is the channel back to the test. stop() undoes it all and is also called by the
 * destructor.
 */
#pragma once

// Starts tests/Support/loopback_http.py on 127.0.0.1 for one test and stops it again. The route
// table is JSON (see the script); requests() reads back what the server was asked.
//
//     LoopbackHttp server(R"({"/a": {"body": "hello"}})");
//     ASSERT_TRUE(server.running());
//     std::string url = server.url("/a");

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class LoopbackHttp
{
public:
    struct Options
    {
        std::string certFile; // with keyFile: serve HTTPS
        std::string keyFile;
        double lifetimeSeconds = 120;
    };

    explicit LoopbackHttp(const std::string& routesJson) : LoopbackHttp(routesJson, Options()) {}

    LoopbackHttp(const std::string& routesJson, const Options& options)
    {
        // An array and not a pointer to a literal, because mkdtemp overwrites the X characters in
        // place.
        char folder[] = "/tmp/loopback-http-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        const std::string routes = m_folder + "/routes.json";
        m_log = m_folder + "/requests.jsonl";
        std::ofstream(routes) << routesJson;
        std::ofstream(m_log).flush();

        int in[2];
        int out[2];
        // Close-on-exec keeps the parent's pipe ends out of the child; the dup2 copies made for it
        // below lose the flag and stay open. If the child inherited in[1], closing m_stdin would
        // never look like end of input to it.
        if (pipe2(in, O_CLOEXEC) != 0)
            return;
        if (pipe2(out, O_CLOEXEC) != 0)
        {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

        std::vector<std::string> args = {"python3",  CORVANE_SOURCE_DIR "/tests/Support/loopback_http.py",
                                         "--routes", routes,
                                         "--log",    m_log,
                                         "--lifetime", std::to_string(options.lifetimeSeconds)};
        if (!options.certFile.empty())
        {
            args.insert(args.end(), {"--cert", options.certFile, "--key", options.keyFile});
        }
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change from here until the spawn
        // has returned.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // With this end still open here, the read below would never see end of file if the child
        // died before printing its port.
        close(out[1]);
        m_stdin = in[1];
        if (spawned != 0)
        {
            // The pid is unspecified after a failed spawn, and stop() must not wait for or signal
            // it. m_stdin is already set, so stop() still closes the pipe.
            m_pid = -1;
            close(out[0]);
            return;
        }
        // The first line is the port.
        std::string line;
        char c = 0;
        // Ends at the newline, end of file or an error. "8123" gives that port, while an empty
        // line gives 0, which running() reports as not running.
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        m_port = std::atoi(line.c_str());
    }

    ~LoopbackHttp() { stop(); }

    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    bool running() const { return m_pid > 0 && m_port > 0; }
    int port() const { return m_port; }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::string httpsUrl(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(m_port) + path;
    }
    const std::string& folder() const { return m_folder; }

    // One JSON text per request the server has seen, oldest first.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        // Read afresh on each call. stop() deletes the log, so ask before stopping.
        std::ifstream log(m_log);
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

    // Closing its input ends the server; only when it does not go does it get a signal, and only
    // this server's own process does.
    void stop()
    {
        if (m_stdin >= 0)
        {
            close(m_stdin);
            m_stdin = -1;
        }
        if (m_pid > 0)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            int status = 0;
            // Zero means the child is still running; its pid, once reaped, or an error ends the
            // loop.
            while (waitpid(m_pid, &status, WNOHANG) == 0)
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    kill(m_pid, SIGKILL);
                    // The blocking wait reaps the killed child, so no zombie is left.
                    waitpid(m_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            m_pid = -1;
        }
        if (!m_folder.empty())
        {
            for (const char* name : {"/routes.json", "/requests.jsonl"})
                unlink((m_folder + name).c_str());
            // rmdir removes only an empty folder, so the two files have to go first.
            rmdir(m_folder.c_str());
            m_folder.clear();
        }
    }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
    std::string m_folder;
    std::string m_log;
};
