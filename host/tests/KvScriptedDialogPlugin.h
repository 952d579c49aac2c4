// The plug-in with its dialog scripted step by step, for the tests that drive the dialog on the
// headless screen: each step runs when the dialog's modal loop finds nothing else to do; when the
// steps are done the loop ends with Cancel.
#pragma once

#include "plugin/app/KvPSTextDialog.h"
#include "plugin/app/KvPSTextPlugin.h"
#include "platform/ui/KvUiDisplay.h"

#include <deque>
#include <functional>
#include <string>

class KvScriptedDialogPlugin : public KvPSTextPlugin {
public:
    std::deque<std::function<void(KvPSTextDialog&)>> steps;
    KvPSTextDialog* dialog = nullptr;
    std::string folder;  // the plug-in's own folder for the test; empty: the module's

    KvString GetModuleFolder() override
    {
        return folder.empty() ? KvPSTextPlugin::GetModuleFolder() : KvString(folder.c_str());
    }

protected:
    bool MakesDialogUnseen() const override { return true; }
    void PrepareDialog(KvPSTextDialog& d, bool) override
    {
        dialog = &d;
        KvUiSetIdleScript([this] {
            if (steps.empty())
                return false;
            auto step = std::move(steps.front());
            steps.pop_front();
            step(*dialog);
            return true;
        });
    }
};
