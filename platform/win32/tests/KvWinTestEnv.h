// Environment variables changed for one scope (a test, a fixture) and put back as they were when
// it ends, so that no test leaves its folders behind for the tests after it.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

class KvWinTestEnv {
public:
    KvWinTestEnv() = default;
    KvWinTestEnv(const KvWinTestEnv&) = delete;
    KvWinTestEnv& operator=(const KvWinTestEnv&) = delete;
    ~KvWinTestEnv()
    {
        for (auto& [name, old] : m_saved) {
            if (old)
                setenv(name.c_str(), old->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value)
    {
        Save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name)
    {
        Save(name);
        unsetenv(name.c_str());
    }

private:
    // Only the value from before the first change counts.
    void Save(const std::string& name)
    {
        if (m_saved.count(name))
            return;
        const char* old = getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> m_saved;
};
