/*
 * Supplies the dialog tests with a scripted device, its two dialogs and a ready configuration.
 * Configuration registers the family before it builds a TLumoCfg over temporary folders, and takes
 * both down in the opposite order. Identify and Execute follow the one DeviceScript behind
 * Device() and leave their counters there for the test to read. Register resets that script, so a
 * test has to set it up after creating its Configuration. The forms let their base class handle
 * the common fields and add just the port or the total line.
 */
#include "framework/ui/DialogTestFamily.h"

#include "platform/Clock.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

#include "framework/LumoFactories.h"
#include "framework/POSOResponse.h"
#include "framework/ui/LumoFormFactories.h"

namespace dlgtest {

DeviceScript& Device()
{
    // One script serves the whole process. Register assigns new values into it rather than
    // replacing it, so references to it stay valid.
    static DeviceScript script;
    return script;
}

// The temporary stream closes at the end of the statement, so the text is in the file when the
// method returns.
void Request::SaveTo(const std::string& fileName) const { std::ofstream(fileName) << "request " << id(); }

void Response::SaveTo(const std::string& fileName) const { std::ofstream(fileName) << "response " << id(); }

bool Instance::Identify()
{
    // Counted before the possible throw, so failed attempts are included.
    ++Device().identifyCalls;
    if (Device().identifyThrows)
        throw std::runtime_error("port vanished");
    Device().identifyWaitedMs = 0;
    // The wait goes in whole steps: with identifyWaitMs at 250 it sleeps three times and ends with
    // 300 waited. The limit is read again before each step, so the callback can shorten or extend
    // the wait.
    for (; Device().identifyWaitedMs < Device().identifyWaitMs; Device().identifyWaitedMs += 100) {
        if (Device().duringIdentifyWait)
            Device().duringIdentifyWait();
        platform::Clock::current().sleepMs(100);
    }
    // Read after the wait, so duringIdentifyWait can still decide the outcome.
    return Device().ready;
}

std::unique_ptr<TPOSSResponse> Instance::Execute(TPOSSRequest& request, bool hwResponseNeeded)
{
    ++Device().executeCalls;
    Device().lastResponseNeeded = hwResponseNeeded;
    // What counts is whether a text is set, not what it says: an empty string throws too. The
    // throw wins over a missing answer.
    if (Device().executeThrows)
        throw std::runtime_error(*Device().executeThrows);
    if (!Device().answers)
        return nullptr;
    return std::make_unique<Response>(request.tmpDir());
}

std::unique_ptr<TPOSOResponse> SupportedHw::BuildResponse(const TPOSARequest&, TPOSSResponse&, TPOSOOperationType,
                                                          const std::string&)
{
    return nullptr;
}

// The field starts without a parent; the layout puts it on the page and the tab control takes the
// page, so Qt deletes them with the form.
InstanceForm::InstanceForm() : TBaseInstanceForm("TestInstanceForm"), ebPort_(new QLineEdit)
{
    ebPort_->setObjectName("ebPort");
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    layout->addRow("Port", ebPort_);
    PageControlMain()->addTab(page, "Spojení");
    // Like the common fields, a change reaches the edit copy at once.
    connect(ebPort_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited reports typing but not setText, so filling the field in Load does not come
        // through here. Without an edit copy the typed text is not stored.
        if (EditCopy())
            static_cast<Instance*>(EditCopy())->port = text.toStdString();
    });
}

void InstanceForm::Load(TLumoHwInstance* edited, const TLumoHwInstance& source)
{
    TBaseInstanceForm::Load(edited, source);
    // The cast relies on this form being registered just for WithDialog, whose factory creates an
    // Instance.
    ebPort_->setText(QString::fromStdString(static_cast<const Instance&>(source).port));
}

std::unique_ptr<TLumoHwInstance> InstanceForm::CreateEditCopy() { return std::make_unique<Instance>(Cfg(), WithDialog); }

void InstanceForm::AssignModelFields(const TLumoHwInstance& source, TLumoHwInstance& target)
{
    auto& to = static_cast<Instance&>(target);
    const auto& from = static_cast<const Instance&>(source);
    to.port = from.port;
    // Cleared first so that copying again does not double the styles. Source and target must be
    // different objects, or this would empty the list about to be read.
    to.visualStyles().Clear();
    for (const auto& style : from.visualStyles()) {
        // Each style is copied into a new object because the target's collection takes ownership
        // of what it is given.
        auto copy = std::make_unique<Style>();
        copy->SetName(style->name());
        copy->totalLine = static_cast<const Style&>(*style).totalLine;
        to.visualStyles().Add(std::move(copy));
    }
}

StyleForm::StyleForm() : TBaseVisualStyleForm("TestVisualStyleForm"), ebTotalLine_(new QLineEdit)
{
    ebTotalLine_->setObjectName("ebTotalLine");
    FieldsLayout()->addRow("Text sumačního řádku", ebTotalLine_);
}

void StyleForm::Load(const TLumoVisualStyle& style)
{
    TBaseVisualStyleForm::Load(style);
    ebTotalLine_->setText(QString::fromStdString(static_cast<const Style&>(style).totalLine));
}

// Writes the total line whether or not it was edited, unlike the port, which is passed on as it is
// typed.
void StyleForm::Store(TLumoVisualStyle& style)
{
    TBaseVisualStyleForm::Store(style);
    static_cast<Style&>(style).totalLine = ebTotalLine_->text().toStdString();
}

namespace {

// The lambdas capture the type by value because they are called long after this function has
// returned.
TLumoHwFamily Family(TLumoHwType type, bool offersStyles)
{
    TLumoHwFamily family;
    family.createHwInstance = [type](TLumoCfg* owner) { return std::make_unique<Instance>(owner, type); };
    family.createSupportedHw = [type](TLumoCfg* owner) { return std::make_unique<SupportedHw>(owner, type); };
    family.createVisualStyle = [] { return std::make_unique<Style>(); };
    family.createPOSSRequest = [](const std::string& tmpDir, const TLumoHwInstance&) {
        return std::make_unique<Request>(tmpDir);
    };
    family.offersNewVisualStyles = offersStyles;
    return family;
}

}  // namespace

void Register()
{
    // Clears what an earlier test left in the script, its counters included.
    Device() = DeviceScript();
    RegisterHwFamily(WithDialog, Family(WithDialog, true));
    RegisterHwFamily(WithoutDialog, Family(WithoutDialog, false));
    RegisterInstanceForm(WithDialog, [] { return std::make_unique<InstanceForm>(); });
    RegisterVisualStyleForm(WithDialog, [] { return std::make_unique<StyleForm>(); });
}

void Unregister()
{
    UnregisterInstanceForm(WithDialog);
    UnregisterVisualStyleForm(WithDialog);
    UnregisterHwFamily(WithDialog);
    UnregisterHwFamily(WithoutDialog);
}

Configuration::Configuration()
{
    // The types must be known before the configuration is built: a new one already lists both in
    // supportedHws().
    Register();
    const std::string base = folder_.path().toStdString() + "/";
    cfg_ = std::make_unique<TLumoCfg>(TVersionCtrl(3, 0, 0, 0), base + "In/", base + "Out/", base + "Tmp/",
                                      base + "Archive/");
}

Configuration::~Configuration()
{
    // Members are destroyed after this body, so without the explicit reset the configuration would
    // outlive the registration of its types. The temporary folder goes last.
    cfg_.reset();
    Unregister();
}

Instance& Configuration::AddInstance(const std::string& id, TLumoHwType type, bool active)
{
    auto instance = std::make_unique<Instance>(cfg_.get(), type);
    instance->SetId(id);
    instance->SetActive(active);
    instance->port = "COM1";
    // The configuration owns the instance; the reference is good while the instance stays in it.
    return static_cast<Instance&>(*cfg_->hwInstances().Add(std::move(instance)));
}

TLumoCaller& Configuration::AddCaller(const std::string& id, const std::string& hwInstance, bool active)
{
    auto caller = std::make_unique<TLumoCaller>(cfg_.get());
    caller->SetId(id);
    // The device is named by its id alone, and a caller may name one that was not added.
    caller->SetHwInstance(hwInstance);
    caller->SetActive(active);
    return *cfg_->callers().Add(std::move(caller));
}

std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    // Directory order is unspecified; sorting lets tests compare the whole list.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace dlgtest
