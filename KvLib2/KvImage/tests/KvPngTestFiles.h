// File helpers shared by the image codec tests: a private temporary folder, whole-file reads and
// the optional command-line validators.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "KvImage/KvDIBBuffer.h"

namespace kvtest {

// An 8-bit bottom-up buffer with a zero colour table and zero pixels.
inline void CreatePaletted(KvDIBBuffer& dib, LONG width, LONG height) {
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    reinterpret_cast<BITMAPINFO*>(header.data())->bmiHeader = {
        sizeof(BITMAPINFOHEADER), width, height, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    dib.CreateFromHeader(reinterpret_cast<BITMAPINFO*>(header.data()));
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh folder below the system's temporary folder, removed with its contents afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvcodecXXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) m_path = name.data();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline bool ToolInstalled(const char* tool) {
    std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// `s` as one word of a shell command line, read back exactly whatever it holds (blanks, quotes,
// letters past ASCII): the scratch folders lie wherever TMPDIR names.
inline std::string ShellWord(const std::string& s) {
    std::string word = "'";
    for (char c : s) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Runs a command line, answering its exit status and standard output.
inline int RunTool(const std::string& command, std::string* output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kvtest
