#pragma once
// Thread-safe queue of items held by value, in the three behaviours the program uses:
//  - Fixed:      a write into a full queue fails and leaves the queue as it was;
//  - Growing:    the queue grows as needed (a write fails only when memory runs out);
//  - Discarding: a write into a full queue first drops the oldest waiting items.
// Reads take one item, with or without a time-out. A callback can be installed that runs on the
// thread owning a chosen QObject (the main window, or a worker thread's own event loop) whenever
// items were written; posts are coalesced, and the callback is expected to read what it wants.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "platform/ThreadHints.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>

namespace platform {

enum class TSQBehaviour { Fixed, Growing, Discarding };

template <typename T> class TSQ {
public:
    TSQ(std::size_t capacity, TSQBehaviour behaviour)
        : m_state(std::make_shared<State>())
    {
        m_state->capacity = capacity == 0 ? 1 : capacity;
        m_state->behaviour = behaviour;
    }
    TSQ(const TSQ &) = delete;
    TSQ &operator=(const TSQ &) = delete;
    ~TSQ() { uninstallCallback(); }

    TSQBehaviour behaviour() const { return m_state->behaviour; }
    std::size_t capacity() const { return m_state->capacity; }

    // Writes one item. Returns false when a fixed queue is full (or memory runs out).
    // `dropped`, when given, receives the number of waiting items a discarding queue dropped.
    bool write(T item, std::size_t *dropped = nullptr) { return put(std::move(item), dropped, true); }

    // Writes one item without running the callback for it: the item waits for the callback's
    // next run, which the next ordinary write brings. For items the reader takes no action on
    // but must still see in order; it spares the reader's thread a wake-up per item.
    bool writeQuiet(T item) { return put(std::move(item), nullptr, false); }

    // Takes the oldest item without waiting. False when the queue is empty.
    bool tryRead(T &out)
    {
        std::lock_guard lock(m_state->mutex);
        return popLocked(out);
    }

    // Takes the oldest item, waiting at most `timeout` for one to arrive.
    bool read(T &out, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_state->mutex);
        if (!waitLocked(lock, timeout)) return false;
        return popLocked(out);
    }

    // Waits at most `timeout` for an item to be waiting, without taking it. A reader that loops
    // on this (or on read) inside its callback takes the items written meanwhile itself.
    bool waitForItem(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_state->mutex);
        return waitLocked(lock, timeout);
    }

    // Wakes every reader waiting in read() or waitForItem(), and makes every later wait return
    // at once: for a reader thread being stopped, which then need not sit out its time-out.
    void stopWaiting()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->waitsStopped = true;
        }
        m_state->cv.notify_all();
    }

    std::size_t count() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->items.size();
    }
    bool empty() const { return count() == 0; }

    // Drops every waiting item; returns how many were dropped.
    std::size_t flush()
    {
        std::lock_guard lock(m_state->mutex);
        std::size_t n = m_state->items.size();
        m_state->items.clear();
        return n;
    }

    // Runs `cb` on the thread of `context` after items are written. Items already waiting
    // trigger one run at once.
    void installCallback(QObject *context, std::function<void()> cb)
    {
        {
            std::unique_lock lock(m_state->cbMutex);
            m_state->context = context;
            m_state->callback = std::move(cb);
        }
        // A run deferred for an earlier context died with it.
        m_state->posted = false;
        if (!empty()) post();
    }
    // Lets the callback run at most once every `ms` milliseconds (0, the default: as soon as
    // items come). Items written meanwhile wait for the next run, never longer than that: a
    // reader that shows the progress of a fast stream wakes a few times a second, not for
    // every item.
    void setCallbackInterval(int ms) { m_state->intervalMs = ms > 0 ? ms : 0; }

    void uninstallCallback()
    {
        std::unique_lock lock(m_state->cbMutex);
        m_state->context = nullptr;
        m_state->callback = nullptr;
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable cv;
        std::deque<T> items;
        int waiters = 0;  // readers blocked in read() or waitForItem()
        bool waitsStopped = false;
        std::size_t capacity = 1;
        TSQBehaviour behaviour = TSQBehaviour::Fixed;

        // Shared by the writers posting a run and by the run itself, which starts while the
        // writer that posted it may still hold it; installing and uninstalling take it alone.
        std::shared_mutex cbMutex;
        QPointer<QObject> context;
        std::function<void()> callback;
        std::atomic<bool> posted{false};
        std::atomic<int> intervalMs{0};
        std::atomic<std::int64_t> lastRunNs{0};  // steady clock, of the last run
    };

    bool put(T item, std::size_t *dropped, bool wake)
    {
        std::size_t nDropped = 0;
        {
            std::lock_guard lock(m_state->mutex);
            auto &q = m_state->items;
            if (m_state->behaviour != TSQBehaviour::Growing && q.size() >= m_state->capacity) {
                if (m_state->behaviour == TSQBehaviour::Fixed) return false;
                while (q.size() >= m_state->capacity) { q.pop_front(); ++nDropped; }
            }
            try {
                q.push_back(std::move(item));
            } catch (const std::bad_alloc &) {
                return false;
            }
            // A reader blocked in read() or waitForItem() wakes for the item and deals with
            // it; posting the callback as well would only wake its thread again for nothing.
            if (m_state->waiters > 0) wake = false;
        }
        if (dropped) *dropped = nDropped;
        m_state->cv.notify_one();
        if (wake) post();
        return true;
    }

    bool waitLocked(std::unique_lock<std::mutex> &lock, std::chrono::milliseconds timeout)
    {
        ++m_state->waiters;
        // After a time-out the predicate is checked once more under the lock, so an item
        // written by a writer that saw this waiter is never left behind.
        m_state->cv.wait_for(lock, timeout, [&] { return m_state->waitsStopped || !m_state->items.empty(); });
        --m_state->waiters;
        return !m_state->items.empty();
    }

    bool popLocked(T &out)
    {
        if (m_state->items.empty()) return false;
        out = std::move(m_state->items.front());
        m_state->items.pop_front();
        return true;
    }

    void post() { repost(m_state); }

    static void repost(const std::shared_ptr<State> &state)
    {
        // The lock is held until the run is posted: a writer on another thread must not use the
        // context while the queue's owner forgets and deletes it (uninstallCallback waits here).
        std::shared_lock lock(state->cbMutex);
        if (!state->callback || !state->context) return;
        QObject *ctx = state->context.data();
        if (state->posted.exchange(true)) return;
        std::weak_ptr<State> weak = state;
        // A call of its own: its run is ordered after this post, and after no later one.
        PLATFORM_QueueCall(ctx, [weak] { run(weak); });
    }

    // Runs the callback in the context's thread.
    static void run(const std::weak_ptr<State> &weak)
    {
        auto st = weak.lock();
        if (!st) return;
        if (const int interval = st->intervalMs.load(); interval > 0) {
            using namespace std::chrono;
            const auto now = steady_clock::now().time_since_epoch();
            const auto due = nanoseconds(st->lastRunNs.load()) + milliseconds(interval);
            if (now < due) {
                QObject *ctx;
                {
                    std::shared_lock lock(st->cbMutex);
                    ctx = st->context.data();
                }
                if (!ctx) {
                    st->posted = false;
                    return;
                }
                // Still marked as posted, so writes until then post nothing more.
                const auto wait = duration_cast<milliseconds>(due - now) + milliseconds(1);
                QTimer::singleShot(static_cast<int>(wait.count()), ctx, [weak] { run(weak); });
                return;
            }
            st->lastRunNs = duration_cast<nanoseconds>(now).count();
        }
        st->posted = false;
        std::function<void()> cb;
        {
            std::shared_lock lock(st->cbMutex);
            cb = st->callback;
        }
        if (!cb) return;
        std::size_t before;
        {
            std::lock_guard lock(st->mutex);
            before = st->items.size();
        }
        cb();
        // Keep running while items wait, as long as the callback takes some each time.
        std::size_t after;
        {
            std::lock_guard lock(st->mutex);
            after = st->items.size();
        }
        if (after > 0 && after < before) repost(st);
    }

    std::shared_ptr<State> m_state;
};

} // namespace platform
