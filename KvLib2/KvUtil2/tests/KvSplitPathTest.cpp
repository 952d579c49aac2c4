/*
 * Checks how a file path and a location are cut into drive, folder, name and extension, with
 * scheme, host and kind added for a location. Both classes do the whole split in their
 * constructor, so the tests only read the results afterwards. Null gives empty parts, and a part
 * too long for its field is shortened rather than refused.
 */
#include "KvUtil2/KvSplitPath.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(SplitPath, PartsAndFolder)
{
    KvSplitPath p("c:\\Program Files\\Lumvero\\Lumvero.8bf");
    EXPECT_STREQ("c:", p.GetDrive());
    EXPECT_STREQ("\\Program Files\\Lumvero\\", p.GetDir());
    // The folder is the drive and the directory joined, closing backslash included.
    EXPECT_STREQ("c:\\Program Files\\Lumvero\\", p.GetFolder());
    EXPECT_STREQ("Lumvero", p.GetFileName());
    EXPECT_STREQ(".8bf", p.GetExt());

    KvSplitPath linux("/opt/lumvero/plugin.so");
    EXPECT_STREQ("/opt/lumvero/", linux.GetFolder());
    EXPECT_STREQ("plugin", linux.GetFileName());

    KvSplitPath none(nullptr);
    EXPECT_STREQ("", none.GetFolder());
    EXPECT_STREQ("", none.GetExt());

    std::string longName(400, 'n');
    KvSplitPath cut(longName.c_str());
    EXPECT_EQ(255u, strlen(cut.fname));
}

TEST(UrlSplit, Table)
{
    struct Case {
        const char* location;
        const char* scheme;
        const char* host;
        const char* drive;
        const char* folder;
        const char* name;
        const char* extension;
        LONG kind;
    } cases[] = {
        {"http://example.org/a/b.htm", "http://", "example.org/", "", "a/", "b", ".htm", KvUrlWeb},
        {"HTTPS://Example.org\\dir\\x.png", "https://", "Example.org/", "", "dir\\", "x", ".png", KvUrlWeb},
        {"http://host?page.htm", "http://", "host/", "", "", "page", ".htm", KvUrlWeb},
        {"ftp://files.example.org/pub/f.zip", "ftp://", "files.example.org/", "", "pub/", "f", ".zip", KvUrlFtp},
        {"http://", "http://", "", "", "", "", "", KvUrlWeb},
        {"file://server/share/x.txt", "file://", "", "", "\\\\server\\share\\", "x", ".txt", KvUrlFile},
        {"file:///c|/dir/x.txt", "file://", "", "c:", "\\dir\\", "x", ".txt", KvUrlFile},
        {"file:////server/share/y.txt", "file://", "", "", "\\\\server\\share\\", "y", ".txt", KvUrlFile},
        {"file://d:/a.b.c", "file://", "", "d:", "\\", "a.b", ".c", KvUrlFile},
        {"c:\\fonts\\arial.ttf", "file://", "", "c:", "\\fonts\\", "arial", ".ttf", KvUrlFile},
        {"about:blank", "about:", "blank", "", "", "", "", KvUrlAbout},
        {"", "", "", "", "", "", "", KvUrlFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        KvUrlSplit u(c.location);
        EXPECT_STREQ(c.scheme, u.scheme);
        EXPECT_STREQ(c.host, u.host);
        EXPECT_STREQ(c.drive, u.drive);
        EXPECT_STREQ(c.folder, u.folder);
        EXPECT_STREQ(c.name, u.name);
        EXPECT_STREQ(c.extension, u.extension);
        EXPECT_EQ(c.kind, u.kind);
    }
    KvUrlSplit null(nullptr);
    EXPECT_STREQ("", null.scheme);
}

TEST(UrlSplit, LongTextsAreCutToTheirFields)
{
    std::string about = "about:" + std::string(300, 'a');
    KvUrlSplit a(about.c_str());
    EXPECT_EQ(std::string(255, 'a'), a.host);

    // The slash survives the cut: 254 characters of the host and the slash fill the 255, and the
    // name after it is still found.
    std::string longHost = "http://" + std::string(400, 'h') + "/x.htm";
    KvUrlSplit h(longHost.c_str());
    EXPECT_EQ(std::string(254, 'h') + "/", h.host);
    EXPECT_STREQ("x", h.name);

    // The cut takes the end of the folder, so the nine characters of "\\server\" stay in front.
    std::string deep = "file://server/" + std::string(300, 'd') + "/f.txt";
    KvUrlSplit d(deep.c_str());
    EXPECT_EQ(255u, strlen(d.folder));
    EXPECT_EQ(0, strncmp(d.folder, "\\\\server\\", 9));
}

}  // namespace
