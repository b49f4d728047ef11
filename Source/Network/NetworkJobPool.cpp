#include "Network/NetworkJobPool.h"

#include "Network/LambdaThreadPoolJob.h"
#include "Network/NetworkRequestRegistry.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    // Holds closed pools and destroys each on its own thread once its jobs
    // have ended. The thread runs only while it has pools.
    // At library unload it is joined: the jobs it waits for have been cancelled
    // and end within the connection time-outs.
    class PoolRetirement
    {
    public:
        static PoolRetirement& getInstance()
        {
            static PoolRetirement instance;
            return instance;
        }

        ~PoolRetirement()
        {
            std::thread finishing;
            {
                const std::lock_guard<std::mutex> guard (mutex);
                finishing = std::move (worker);
            }

            if (finishing.joinable())
                finishing.join();
        }

        void retire (std::unique_ptr<juce::ThreadPool> pool)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            pools.push_back (std::move (pool));
            ++numAlive;

            if (! workerRunning)
            {
                // A previous worker has left its loop; it only has to return.
                if (worker.joinable())
                    worker.join();

                workerRunning = true;
                worker = std::thread ([this] { run(); });
            }
        }

        int getNumAlive()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            return numAlive;
        }

        bool waitUntilNoneAlive (int timeoutMs)
        {
            std::unique_lock<std::mutex> lock (mutex);
            return destroyed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return numAlive == 0; });
        }

    private:
        PoolRetirement()
        {
            // JUCE keeps its record of the current thread in a function static
            // that every juce::Thread reads as it starts. Building it first makes
            // it outlive this object, whose destructor at exit waits for pool
            // threads that may still be starting; built later (by the first
            // pool thread), it would be destroyed first and read after.
            juce::Thread::getCurrentThread();
        }

        void run()
        {
            std::unique_lock<std::mutex> lock (mutex);

            while (! pools.empty())
            {
                std::vector<std::unique_ptr<juce::ThreadPool>> idle;

                for (auto it = pools.begin(); it != pools.end();)
                {
                    if ((*it)->getNumJobs() == 0)
                    {
                        idle.push_back (std::move (*it));
                        it = pools.erase (it);
                    }
                    else
                    {
                        ++it;
                    }
                }

                if (idle.empty())
                {
                    lock.unlock();
                    std::this_thread::sleep_for (std::chrono::milliseconds (20));
                    lock.lock();
                    continue;
                }

                const auto count = (int) idle.size();
                lock.unlock();
                idle.clear();
                lock.lock();
                numAlive -= count;
                destroyed.notify_all();
            }

            workerRunning = false;
        }

        std::mutex mutex;
        std::condition_variable destroyed;
        std::vector<std::unique_ptr<juce::ThreadPool>> pools;
        int numAlive = 0;
        bool workerRunning = false;
        std::thread worker;
    };
}

NetworkJobPool::NetworkJobPool()
    : open (std::make_shared<std::atomic<bool>> (true))
{
}

NetworkJobPool::~NetworkJobPool()
{
    close (0);
}

void NetworkJobPool::addJob (std::unique_ptr<juce::ThreadPoolJob> job)
{
    if (job == nullptr || ! open->load())
        return;

    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool>();

    pool->addJob (job.release(), true);
}

void NetworkJobPool::close (int waitMs)
{
    open->store (false);

    if (pool == nullptr)
        return;

    // Stopping the pool's threads joins them one after another, a few
    // milliseconds each: the retirement thread does that too, not the caller.
    pool->removeAllJobs (true, juce::jmax (0, waitMs));
    PoolRetirement::getInstance().retire (std::move (pool));
}

int NetworkJobPool::getNumJobs() const
{
    return pool != nullptr ? pool->getNumJobs() : 0;
}

int NetworkJobPool::getNumRetiredPools()
{
    return PoolRetirement::getInstance().getNumAlive();
}

bool NetworkJobPool::waitForRetiredPools (int timeoutMs)
{
    return PoolRetirement::getInstance().waitUntilNoneAlive (timeoutMs);
}

void runNetworkJob (NetworkJobPool& pool, std::function<void()> work)
{
    if (! work)
        return;

    auto state = std::make_shared<NetworkRequestState>();
    registerNetworkRequest (state);

    auto body = [open = pool.getOpenFlag(), work = std::move (work)] (const std::shared_ptr<NetworkRequestState>& request)
    {
        if (! open->load())
            return;

        currentNetworkRequest = request.get();
        work();
        currentNetworkRequest = nullptr;
    };

    pool.addJob (std::make_unique<LambdaThreadPoolJob> (std::move (body), std::move (state)));
}
