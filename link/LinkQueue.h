#pragma once
// One module-level queue of the link layer: created and discarded by its owner, written and read
// from other threads. Writers and readers take their own reference under the lock, so a queue is
// destroyed only once no write or read is using it, and a discard never races a writer.

#include "data/TsrError.h"
#include "platform/TSQ.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace linkq {

template <typename T> class LinkQueue {
public:
    using Queue = platform::TSQ<T>;

    LinkQueue() = default;
    LinkQueue(const LinkQueue &) = delete;
    LinkQueue &operator=(const LinkQueue &) = delete;
    ~LinkQueue() { discard(); }

    // Creates the queue, replacing one that exists. A callback, when given, runs in the calling
    // thread (which needs an event loop) while items wait. 0, or TSR_ERR_QUEUE_CREATE.
    int create(std::size_t capacity, platform::TSQBehaviour behaviour,
               std::function<void()> callback = {})
    {
        discard();
        std::shared_ptr<Queue> q;
        std::unique_ptr<QObject> ctx;
        try {
            q = std::make_shared<Queue>(capacity, behaviour);
            if (callback) ctx = std::make_unique<QObject>();
        } catch (const std::bad_alloc &) {
            return TSR_ERR_QUEUE_CREATE;
        }
        if (ctx) q->installCallback(ctx.get(), std::move(callback));
        std::lock_guard lock(m_mutex);
        m_queue = std::move(q);
        m_context = std::move(ctx);
        return TSR_ERR_NONE;
    }

    // Forgets the queue; waiting items are destroyed with it (their destructors free what they
    // own). Nothing when there is no queue.
    void discard()
    {
        std::shared_ptr<Queue> q;
        std::unique_ptr<QObject> ctx;
        {
            std::lock_guard lock(m_mutex);
            q = std::move(m_queue);
            ctx = std::move(m_context);
        }
        if (q) q->uninstallCallback();
        if (ctx) {
            // The context lives in the creating thread; delete it there.
            if (ctx->thread() == QThread::currentThread())
                ctx.reset();
            else
                ctx.release()->deleteLater();
        }
    }

    std::shared_ptr<Queue> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_queue;
    }
    bool exists() const { return static_cast<bool>(get()); }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<Queue> m_queue;
    std::unique_ptr<QObject> m_context;
};

} // namespace linkq
