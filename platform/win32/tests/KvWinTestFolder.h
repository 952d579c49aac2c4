// A scratch folder for one test, removed afterwards, with environment variables pointed at it
// and restored on exit.
#pragma once

#include "platform/win32/tests/KvWinTestEnv.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class KvWinTestFolder {
public:
    KvWinTestFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvwintest.XXXXXX").string();
        m_path = mkdtemp(tmpl.data());
    }
    ~KvWinTestFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string Sub(const std::string& rel) const { return m_path + "/" + rel; }
    void SetEnv(const std::string& name, const std::string& value) { m_env.Set(name, value); }
    void UnsetEnv(const std::string& name) { m_env.Unset(name); }

    // The text of a file that another process writes, once it is there and not empty (empty after
    // two seconds without it).
    static std::string ReadWhenWritten(const std::string& path)
    {
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(path);
            std::stringstream s;
            s << in.rdbuf();
            if (!s.str().empty())
                return s.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

private:
    // Put back after the folder has gone.
    KvWinTestEnv m_env;
    std::string m_path;
};
