#pragma once
// The plumbing between a hardware instance, its communicator holder (which
// keeps the serial communicator and its open port alive between requests)
// and its port log. The instance names how a communicator is made; a use
// runs one talk on it. The port log, when on, notes each creation, use and
// freeing of the communicator with a time stamp.
#include "deviceedge/Talk.h"
#include "framework/LumoCommunicatorWeakHolder.h"

#include <functional>
#include <memory>
#include <string>

namespace devcommon {

// Appends "text<TAB>date time" (the system's short date and long time form
// of the program clock's now) and CR LF to the port log file.
void AppendPortLog(const std::string& fileName, const std::string& text);

// TTalkType: the talk a use runs; TCommunicator: a communicator with
// Execute(TTalkType&); TException: the protocol's failure, which the talk records.
template <class TTalkType, class TCommunicator, class TException>
class TCommunicatorHolderPlumbing {
public:
    using TFactory = std::function<std::unique_ptr<TCommunicator>()>;
    // The port log's file name when the log is on, else empty.
    using TLogFileName = std::function<std::string()>;

    // The instance's line settings the factory opens its port with (port and
    // speed, as text); a held communicator belongs to the settings it was
    // made with.
    using TLineSettings = std::function<std::string()>;

    TCommunicatorHolderPlumbing(std::int32_t lifetimeMs, TFactory factory, TLogFileName logFileName,
                                TLineSettings lineSettings = {})
        : factory_(std::move(factory)), logFileName_(std::move(logFileName)),
          lineSettings_(std::move(lineSettings)), defaultLifetimeMs_(lifetimeMs),
          holder_(std::make_unique<TLumoCommunicatorWeakHolder>(lifetimeMs))
    {
        holder_->SetOnCreateCommunicator([this](TLumoCommunicatorWeakHolder&) -> TLumoCommunicatorWeakHolder::Communicator {
            Log("create communicator");
            madeFor_ = LineSettings();
            std::unique_ptr<TCommunicator> communicator = factory_();
            if (!communicator)
                return nullptr;
            return std::shared_ptr<TCommunicator>(std::move(communicator));
        });
        holder_->SetOnUse([this](TLumoCommunicatorWeakHolder&, void* communicator, void* ticket) {
            Log("ticket communicator");
            auto* talk = static_cast<devstack::TTalkUseTicket<TTalkType>*>(ticket)->Talk;
            if (talk)
                static_cast<TCommunicator*>(communicator)->Execute(*talk);
        });
        holder_->SetOnFreed([this](TLumoCommunicatorWeakHolder&) {
            try {
                Log("free communicator");
            } catch (const std::exception&) {
                // The holder frees from its timer: a log that cannot be written must not stop it.
            }
        });
    }
    // The holder (and with it the communicator) goes first: its freeing still writes the port log.
    ~TCommunicatorHolderPlumbing() { holder_.reset(); }
    TCommunicatorHolderPlumbing(const TCommunicatorHolderPlumbing&) = delete;
    TCommunicatorHolderPlumbing& operator=(const TCommunicatorHolderPlumbing&) = delete;

    TLumoCommunicatorWeakHolder& Holder() { return *holder_; }

    // Runs the talk through the holder. False when the holder refused the use
    // (busy, or no communicator could be made); a failure of the family's
    // protocol counts as used, since the talk records it. A port that cannot
    // be opened passes on as TSerialPortError. lifetimeMs is the instance's
    // configured port idle time; 0 or less keeps the family's default.
    bool Run(TTalkType& talk, std::int32_t lifetimeMs = 0)
    {
        devstack::TTalkUseTicket<TTalkType> ticket;
        ticket.SetTalk(&talk);
        // A port held open for other settings (the port or speed changed in
        // the dialog or the configuration while it stood idle) is closed
        // first: the talk goes to the port the instance names now.
        if (holder_->HasCommunicator() && LineSettings() != madeFor_)
            holder_->Release();
        holder_->SetLifetime(lifetimeMs > 0 ? lifetimeMs : defaultLifetimeMs_);
        try {
            return holder_->Use(&ticket);
        } catch (const TException&) {
            return true;
        }
    }

    void Log(const std::string& text) const
    {
        if (!logFileName_)
            return;
        const std::string fileName = logFileName_();
        if (!fileName.empty())
            AppendPortLog(fileName, text);
    }

private:
    std::string LineSettings() const { return lineSettings_ ? lineSettings_() : std::string(); }

    TFactory factory_;
    TLogFileName logFileName_;
    TLineSettings lineSettings_;
    std::string madeFor_;
    std::int32_t defaultLifetimeMs_;
    std::unique_ptr<TLumoCommunicatorWeakHolder> holder_;
};

}  // namespace devcommon
