// The filter's dialog on the headless screen of the real window's size, driven step by step with
// settings of its own: Step queues what the dialog does after its first apply, Run opens it over
// a flat grey image and ends with Cancel.
#pragma once

#include "host/KvFilterHost.h"
#include "plugin/app/KvPSTextDialog.h"
#include "plugin/app/KvPSTextPlugin.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/win32/tests/KvWinTestEnv.h"

#include "KvHostedFilterSupport.h"
#include "KvScriptedDialogPlugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

class KvHostedDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = (std::filesystem::path(testing::TempDir()) /
                 ("kvpsdialogkeys-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .lexically_normal()
                    .string();
        std::filesystem::create_directories(m_dir);
        m_env.Set("KV_REGISTRY_DIR", m_dir);
        KvUiOpenHeadless(KvPSTextPlugin::kDialogScreenWidth, KvPSTextPlugin::kDialogScreenHeight);
        ASSERT_TRUE(app.InitInstance());
    }
    void TearDown() override
    {
        KvUiSetIdleScript(nullptr);
        app.ExitInstance();
        std::filesystem::remove_all(m_dir);
    }
    // Runs the steps (after the first apply) in the dialog over a flat image; ends with Cancel.
    void Run()
    {
        app.steps.push_front([](KvPSTextDialog&) { KvUiAdvanceClock(250); });
        KvHostImage image = KvFlatImage(200, 100, 0x80);
        KvFilterHost host(image);
        EXPECT_EQ(KvRunFilter(app, host), userCanceledErr);
    }
    void Step(std::function<void(KvPSTextDialog&)> step) { app.steps.push_back(std::move(step)); }

    KvWinTestEnv m_env;  // put back after the plug-in has gone
    std::string m_dir;
    KvScriptedDialogPlugin app;
};

// The dialog item that has the focus: the control itself, or the control whose child (the edit
// of a combo box) has it; 0 for none.
inline int FocusedItem(KvPSTextDialog& d)
{
    for (HWND h = ::GetFocus(); h; h = ::GetParent(h))
        if (::GetParent(h) == d.m_hWnd)
            return ::GetDlgCtrlID(h);
    return 0;
}
