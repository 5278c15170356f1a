// The window's remembered state beside the catalogue: off unless saved on, read back as written,
// and a damaged or hand-edited file never trusted.

#include "common/temp_dir.h"
#include "stage/core/settings.h"
#include "stage/core/token.h"

#include <gtest/gtest.h>

namespace {

// A missing file loads as a value-initialised StageState, whose on flag is false. A second
// StageSettings on the same path then reads back every saved field, so the values come from the
// file and not from the first object's memory.
TEST(StageSettings, OffWithoutAFileAndBackAsSaved)
{
    TempDir dir;
    stage::StageSettings missing;
    missing.SetPath(dir.file(stage::kSettingsFile));
    EXPECT_EQ(missing.Load(), stage::StageState{});
    EXPECT_FALSE(stage::StageState{}.on);

    const stage::StageState saved{true, stage::NewToken(), 9123, false};
    missing.Save(saved);
    stage::StageSettings again;
    again.SetPath(dir.file(stage::kSettingsFile));
    EXPECT_EQ(again.Load(), saved);
}

TEST(StageSettings, DamagedOrForeignValuesAreNotTaken)
{
    TempDir dir;
    const std::string path = dir.file(stage::kSettingsFile);
    // Text that is not a whole data packet loads as defaults and raises the damage report. The
    // Save after it leaves the file byte for byte as it was.
    TempDir::write(path, "<DATAPACKET");
    stage::StageSettings damaged;
    damaged.SetPath(path);
    EXPECT_EQ(damaged.Load(), stage::StageState{});
    EXPECT_TRUE(damaged.TakeDamageReport());
    damaged.Save({true, "", 1, true});
    EXPECT_EQ(TempDir::read(path), "<DATAPACKET");

    // A well-formed packet with values out of range: On and Leader are taken as written, the token
    // "short" becomes empty, and port 99999, above the 65535 limit of TCP ports, becomes
    // kDefaultPort.
    TempDir::write(path, R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                         R"(<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="On" fieldtype="string" WIDTH="1"/>)"
                         R"(<FIELD attrname="Token" fieldtype="string" WIDTH="64"/><FIELD attrname="Port" fieldtype="string" WIDTH="5"/>)"
                         R"(<FIELD attrname="Leader" fieldtype="string" WIDTH="1"/></FIELDS><PARAMS/></METADATA>)"
                         R"(<ROWDATA><ROW On="1" Token="short" Port="99999" Leader="0"/></ROWDATA></DATAPACKET>)");
    stage::StageSettings edited;
    edited.SetPath(path);
    const stage::StageState s = edited.Load();
    EXPECT_TRUE(s.on);
    EXPECT_EQ(s.token, "");
    EXPECT_EQ(s.port, stage::kDefaultPort);
    EXPECT_FALSE(s.leader);
}

} // namespace
