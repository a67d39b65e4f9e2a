#pragma once
// Runs a talk of a framed line protocol on one serial line: the port is
// opened anew, CONNECT goes first when the talk has one, then the listed
// command talks in order (the count is read again after every one: an event
// may add a command talk behind the running one), and DISCONNECT when the
// talk has one, also after a failure. The first failure is the one raised;
// the talk keeps what was done, so that its communication log shows it. The
// talk's result comes from its listed command talks, and the port is closed
// again.
//
// Every exchange drops bytes left on the line, writes the request, reads the
// answer (its first byte awaited for the full rsWait), stamps both ends with
// the program clock and lets the command read the answer. A failure of the
// line itself is recorded on the command talk and raised as the protocol's
// exception E.
#include "devices/common/SerialLine.h"
#include "devices/common/Talk.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace devstack {

template <class Talk>
struct TTalkRunOptions {
    using TItem = typename Talk::TItem;
    using TStep = std::function<bool(TItem&)>;

    // The report of an answer of which no byte came: the command talk becomes
    // missingResponse and the run fails. Empty: the empty answer is read like
    // any other (and fails there).
    std::string missingResponseText;
    // A failed CONNECT makes the talk's result error too.
    bool connectCounts = false;
    // After CONNECT, before the list: false skips the list (and what follows it).
    std::function<bool(Talk&, const TStep& run)> beforeItems;
    // After the list, before DISCONNECT.
    std::function<void(Talk&, const TStep& run)> afterItems;
    // True ends the list after the command talk (it asked to stop).
    std::function<bool(const TItem&)> stopsAfter;
};

template <class E, class Talk>
class TTalkRunner {
public:
    using TItem = typename Talk::TItem;
    using TOptions = TTalkRunOptions<Talk>;

    TTalkRunner(TSerialLine& line, TOptions options = {}) : line_(line), options_(std::move(options)) {}

    // Raises the port's own error when it cannot be opened (nothing is sent)
    // and E for the first failed command talk.
    void Execute(Talk& talk, std::uint32_t rsWait)
    {
        line_.Reopen();
        std::exception_ptr failure;
        const typename TOptions::TStep run = [&](TItem& item) {
            try {
                ExecuteCommandTalk(item, rsWait);
                return true;
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
                return false;
            }
        };
        if (talk.Count() > 0 && (!talk.ConnectItem() || run(*talk.ConnectItem()))) {
            if (!options_.beforeItems || options_.beforeItems(talk, run)) {
                for (int i = 0; i < talk.Count(); ++i) {
                    TItem& item = talk.Items(i);
                    if (!run(item) || (options_.stopsAfter && options_.stopsAfter(item)))
                        break;
                }
                if (options_.afterItems)
                    options_.afterItems(talk, run);
            }
            if (talk.DisconnectItem())
                run(*talk.DisconnectItem());
        }
        talk.SetResult(ResultOfItems(talk, options_.connectCounts));
        line_.Close();
        if (failure)
            std::rethrow_exception(failure);
    }

    // One exchange with its events.
    void ExecuteCommandTalk(TItem& item, std::uint32_t rsWait)
    {
        if (item.OnBeforeExchange)
            item.OnBeforeExchange(item);
        bool missing = false;
        try {
            item.SetRqAt(platform::Clock::localNow());
            line_.DiscardInput();
            line_.WriteRequest(item.GetRequestText());
            const std::string answer = line_.ReadResponse(rsWait);
            missing = answer.empty() && !options_.missingResponseText.empty();
            if (!missing) {
                item.SetRsAt(platform::Clock::localNow());
                item.SetReceived(answer);
            }
        } catch (const E&) {
            throw;
        } catch (const std::exception& e) {
            item.SetFailed(e.what());
            throw E(e.what());
        }
        if (missing) {
            item.SetMissing(options_.missingResponseText);
            throw E(options_.missingResponseText);
        }
        if (item.OnAfterExchange)
            item.OnAfterExchange(item);
    }

private:
    TSerialLine& line_;
    TOptions options_;
};

}  // namespace devstack
