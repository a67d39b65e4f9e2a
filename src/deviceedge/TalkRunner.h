#pragma once
// Runs a talk of a line protocol on one serial line: the port is opened (anew
// for every talk, or once while the port stays open between talks), CONNECT
// goes first when the talk has one, then the listed command talks in order
// (the count is read again after every one: an event may add a command talk
// behind the running one), and DISCONNECT when the talk has one, also after a
// failure. The first failure is the one raised; the talk keeps what was done,
// so that its communication log shows it. Every level's result follows one
// rule (ResultOfItems), a CONNECT whose exchange broke off (the line failed,
// the answer overran it) fails the talk as nothing was sent after it, and the
// port is closed again unless it stays open, whatever failed.
//
// A listed item is one exchange (a command talk), or a group of exchanges
// with a result of its own (an EE command is a fixed sequence of packets).
// Every exchange runs its before-exchange handler, drops bytes left on the
// line, writes the request, reads the answer (its first byte awaited for the
// full rsWait), stamps both ends with the program clock and lets the command
// read the answer. A failure of the handler or of the line itself is
// recorded on the command talk and raised as the protocol's exception E. An
// after-exchange handler runs once the answer was taken; when it fails, its
// item is failed too (unless a failure is recorded already) and the failure
// is raised as E. A failure of the protocol's own steps around the list
// (beforeItems, afterItems) is recorded on the talk and raised as E.
#include "deviceedge/SerialLine.h"
#include "deviceedge/Talk.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace devstack {

// An item with listed items of its own is a group of exchanges.
template <class Item>
concept TExchangeGroup = requires(const Item& item) {
    typename Item::TItem;
    item.Count();
    item.Items(0);
};

template <class Item>
struct TExchangeTypeOf {
    using type = Item;
};
template <TExchangeGroup Item>
struct TExchangeTypeOf<Item> {
    using type = typename Item::TItem;
};
// The command talk of one exchange of a talk's items.
template <class Item>
using TExchangeOf = typename TExchangeTypeOf<Item>::type;

// What an exchange does whose command expects no answer.
enum class TUnansweredRule {
    read,       // it reads like any other (every command of the protocol is answered)
    takeEmpty,  // nothing is read; the command takes the empty answer (FT4000)
    notSent,    // nothing is read; the exchange stays notSent (EE's closing packet)
};

template <class Talk>
struct TTalkRunOptions {
    using TItem = typename Talk::TItem;
    using TExchange = TExchangeOf<TItem>;
    using TStep = std::function<bool(TItem&)>;

    // The report of an answer of which no byte came: the command talk becomes
    // missingResponse and the run fails. Empty: see namesSilence.
    std::string missingResponseText;
    // Without a missingResponseText, an answer of which no byte came is named
    // as a silence ("CONNECT: no answer within 2000 ms"): the command talk is
    // error with that report, a refusal like any other. Else the empty answer
    // is read like any other (and fails there).
    bool namesSilence = false;
    // A CONNECT that failed in any way (also refused or unanswered) makes the
    // talk's result error and sends nothing more.
    bool connectCounts = false;
    // After CONNECT, before the list: false skips the list (and what follows it).
    std::function<bool(Talk&, const TStep& run)> beforeItems;
    // After the list, before DISCONNECT.
    std::function<void(Talk&, const TStep& run)> afterItems;
    // True ends the list the exchange belongs to after it (it asked to stop).
    std::function<bool(const TExchange&)> stopsAfter;
    // The port is opened by the first talk and stays open for the next one
    // (it closes with the line); else every talk opens it anew and closes it.
    bool keepsPortOpen = false;
    // Whether an answer is read after a command that expects none.
    TUnansweredRule unanswered = TUnansweredRule::read;
    // A refused answer (the command could not read it, or the device said no,
    // or nothing came where silences are named) is recorded on its command
    // talk and the talk goes on, also after CONNECT; else it fails the run.
    bool refusalsGoOn = false;
    // Part of the exchange, before its request is stamped and written (EE's
    // BREAK); a failure here is the exchange's.
    std::function<void(TExchange&)> beforeRequest;
};

template <class E, class Talk>
class TTalkRunner {
public:
    using TItem = typename Talk::TItem;
    using TExchange = TExchangeOf<TItem>;
    using TOptions = TTalkRunOptions<Talk>;

    TTalkRunner(TSerialLine& line, TOptions options = {}) : line_(line), options_(std::move(options)) {}

    // Raises the port's own error when it cannot be opened (nothing is sent)
    // and E for the first failure.
    void Execute(Talk& talk, std::uint32_t rsWait)
    {
        using R = typename Talk::TResult;
        if (!options_.keepsPortOpen)
            line_.Reopen();
        else if (!line_.IsOpen())
            line_.Open();
        std::exception_ptr failure;
        const typename TOptions::TStep run = [&](TItem& item) {
            try {
                RunItem(item, rsWait);
                return true;
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
                return false;
            }
        };
        bool connectBroke = false;
        bool talkFailed = false;
        if (talk.Count() > 0) {
            TItem* connect = talk.ConnectItem();
            connectBroke = connect && (!run(*connect) || (options_.connectCounts && Failed(*connect)));
            if (!connectBroke) {
                try {
                    RunList(talk, run);
                } catch (...) {
                    talkFailed = true;
                    RecordTalkFailure(talk, failure);
                }
                if (talk.DisconnectItem())
                    run(*talk.DisconnectItem());
            }
        }
        talk.SetResult(connectBroke || talkFailed ? R::error : ResultOfItems(talk, options_.connectCounts));
        if (!options_.keepsPortOpen)
            line_.Close();
        if (failure)
            std::rethrow_exception(failure);
    }

    // One exchange with its events.
    void ExecuteCommandTalk(TExchange& item, std::uint32_t rsWait)
    {
        bool silent = false;
        bool taken = false;
        try {
            if (item.OnBeforeExchange)
                item.OnBeforeExchange(item);
            if (options_.beforeRequest)
                options_.beforeRequest(item);
            item.SetRqAt(platform::Clock::localNow());
            line_.DiscardInput();
            line_.WriteRequest(item.GetRequestText());
            const bool reads = options_.unanswered == TUnansweredRule::read || item.ExpectsAnswer();
            std::string answer;
            if (reads) {
                answer = line_.ReadResponse(rsWait);
                silent = answer.empty() && (!options_.missingResponseText.empty() || options_.namesSilence);
            }
            if (!silent && (reads || options_.unanswered == TUnansweredRule::takeEmpty)) {
                item.SetRsAt(platform::Clock::localNow());
                taken = TakeAnswer(item, answer);
            }
        } catch (const E& e) {
            if (!Failed(item))
                item.SetFailed(e.what());
            throw;
        } catch (const std::exception& e) {
            if (!Failed(item))
                item.SetFailed(e.what());
            throw E(e.what());
        }
        if (silent) {
            Silence(item, rsWait);
            return;
        }
        if (taken)
            AfterExchange(item);
    }

private:
    // The protocol's steps before the list, the list, the steps after it.
    void RunList(Talk& talk, const typename TOptions::TStep& run)
    {
        if (options_.beforeItems && !options_.beforeItems(talk, run))
            return;
        for (int i = 0; i < talk.Count(); ++i) {
            TItem& item = talk.Items(i);
            if (!run(item) || StopsAfter(item))
                break;
        }
        if (options_.afterItems)
            options_.afterItems(talk, run);
    }

    // A failure outside every exchange: the talk's report tells it, and it is
    // raised as E unless an earlier failure is.
    static void RecordTalkFailure(Talk& talk, std::exception_ptr& failure)
    {
        try {
            throw;
        } catch (const E& e) {
            talk.SetReport(e.what());
            if (!failure)
                failure = std::current_exception();
        } catch (const std::exception& e) {
            talk.SetReport(e.what());
            if (!failure)
                failure = std::make_exception_ptr(E(e.what()));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }

    // No byte of an answer came: missing with the protocol's text, or the
    // command named as silent; a refusal goes on where the protocol says so.
    void Silence(TExchange& item, std::uint32_t rsWait)
    {
        if (!options_.missingResponseText.empty()) {
            item.SetMissing(options_.missingResponseText);
            throw E(options_.missingResponseText);
        }
        item.SetFailed(SilenceText(item.GetTalkName(), rsWait));
        if (!options_.refusalsGoOn)
            throw E(item.Report);
    }

    void RunItem(TItem& item, std::uint32_t rsWait)
    {
        if constexpr (TExchangeGroup<TItem>)
            RunGroup(item, rsWait);
        else
            ExecuteCommandTalk(item, rsWait);
    }

    // The exchanges of a group in order; the first failure ends the group.
    void RunGroup(TItem& group, std::uint32_t rsWait)
    {
        try {
            for (int i = 0; i < group.Count(); ++i) {
                TExchange& exchange = group.Items(i);
                ExecuteCommandTalk(exchange, rsWait);
                if (options_.stopsAfter && options_.stopsAfter(exchange))
                    break;
            }
        } catch (...) {
            group.SetResult(ResultOfItems(group));
            throw;
        }
        group.SetResult(ResultOfItems(group));
        AfterExchange(group);
    }

    template <class Node>
    static bool Failed(const Node& node)
    {
        using R = typename Node::TResult;
        return node.Result == R::error || node.Result == R::missingResponse;
    }

    bool StopsAfter(const TItem& item) const
    {
        if constexpr (TExchangeGroup<TItem>)
            return false;
        else
            return options_.stopsAfter && options_.stopsAfter(item);
    }

    // False when the answer was refused and the talk goes on.
    bool TakeAnswer(TExchange& item, const std::string& answer)
    {
        if (!options_.refusalsGoOn) {
            item.SetReceived(answer);
            return true;
        }
        try {
            item.SetReceived(answer);
            return true;
        } catch (const std::exception&) {
            // Recorded on the command talk: its result and report tell the refusal.
            return false;
        }
    }

    // The node's after-exchange handler; a failing one fails the node.
    template <class Node>
    void AfterExchange(Node& node)
    {
        if (!node.OnAfterExchange)
            return;
        try {
            node.OnAfterExchange(node);
        } catch (const std::exception& e) {
            if (!Failed(node)) {
                node.SetResult(Node::TResult::error);
                node.SetReport(e.what());
            }
            if (dynamic_cast<const E*>(&e))
                throw;
            throw E(e.what());
        }
    }

    TSerialLine& line_;
    TOptions options_;
};

}  // namespace devstack
