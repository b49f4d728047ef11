/*
 * Stands in for the C library's blocking calls by defining functions of the same names, which the
 * executable's own calls bind to first. Each one notes a wait and then passes its arguments to the
 * real function, found through the dynamic linker and cached. The count is of calls, not of time
 * spent blocked, so an uncontended lock counts as well.
 */
#include "LockCounter.h"

#include "ThreadEventCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

#include <ctime>

namespace
{
    using Waits = ThreadEventCounter<struct WaitTag>;

    inline void noteWait() noexcept
    {
        Waits::note();
    }

    // The next definition after this executable's. Versioned where the C
    // library keeps an older condition-variable ABI under the same name.
    template <typename Function>
    Function* findReal (const char* name, const char* version = nullptr) noexcept
    {
        // RTLD_NEXT skips this executable's definition; a plain look-up would return the
        // replacement itself, which would then call itself without end. If the requested version
        // does not exist, the unversioned look-up is used.
        void* symbol = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : nullptr;
        if (symbol == nullptr)
            symbol = dlsym (RTLD_NEXT, name);
        return reinterpret_cast<Function*> (symbol);
    }

    // Caches one real function. The instances below are built from constants, so they are ready
    // even if another file's static initialiser takes a lock before this file's own initialiser
    // has run; get then does the look-up on that first call.
    template <typename Function>
    struct Real
    {
        const char* name;
        const char* version;
        Function* function = nullptr;

        Function* get() noexcept
        {
            if (function == nullptr)
                function = findReal<Function> (name, version);
            return function;
        }
    };

    Real<int (pthread_mutex_t*)> realMutexLock { "pthread_mutex_lock", nullptr };
    Real<int (pthread_mutex_t*, const timespec*)> realMutexTimedLock { "pthread_mutex_timedlock", nullptr };
    Real<int (pthread_rwlock_t*)> realRwRead { "pthread_rwlock_rdlock", nullptr };
    Real<int (pthread_rwlock_t*)> realRwWrite { "pthread_rwlock_wrlock", nullptr };
    Real<int (sem_t*)> realSemWait { "sem_wait", nullptr };
    Real<int (sem_t*, const timespec*)> realSemTimedWait { "sem_timedwait", nullptr };
    // The version matters because a condition variable set up for one ABI can't be handled by the
    // functions of the other.
    Real<int (pthread_cond_t*, pthread_mutex_t*)> realCondWait { "pthread_cond_wait", "GLIBC_2.3.2" };
    Real<int (pthread_cond_t*, pthread_mutex_t*, const timespec*)> realCondTimedWait { "pthread_cond_timedwait", "GLIBC_2.3.2" };
    Real<int (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)> realCondClockWait { "pthread_cond_clockwait", nullptr };
    Real<int()> realYield { "sched_yield", nullptr };

    // Resolve before main so the first lock taken on an armed thread does not
    // pay for the look-up.
    [[maybe_unused]] const bool resolved = []
    {
        realMutexLock.get();
        realMutexTimedLock.get();
        realRwRead.get();
        realRwWrite.get();
        realSemWait.get();
        realSemTimedWait.get();
        realCondWait.get();
        realCondTimedWait.get();
        realCondClockWait.get();
        realYield.get();
        return true;
    }();
}

namespace LockCounter
{
    void arm() noexcept { Waits::arm(); }
    std::size_t disarm() noexcept { return Waits::disarm(); }
}

// C linkage keeps the names unmangled; with C++ names these would be unrelated functions and
// nothing would be intercepted.
extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        // Noted before forwarding, so the wait counts even when the real call returns an error or
        // times out. The real result goes back unchanged.
        noteWait();
        return realMutexLock.get() (mutex);
    }

    int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* until) noexcept
    {
        noteWait();
        return realMutexTimedLock.get() (mutex, until);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
    {
        noteWait();
        return realRwRead.get() (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
    {
        noteWait();
        return realRwWrite.get() (lock);
    }

    // Not noexcept, unlike the mutex locks: this is a cancellation point, and glibc cancels a
    // thread by unwinding its stack, which must be able to pass through here.
    int sem_wait (sem_t* semaphore)
    {
        noteWait();
        return realSemWait.get() (semaphore);
    }

    int sem_timedwait (sem_t* semaphore, const timespec* until)
    {
        noteWait();
        return realSemTimedWait.get() (semaphore, until);
    }

    int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        noteWait();
        return realCondWait.get() (condition, mutex);
    }

    int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
    {
        noteWait();
        return realCondTimedWait.get() (condition, mutex, until);
    }

    // Waits against a chosen clock have an entry point of their own, so hooking only the timed
    // wait would miss them.
    int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* until)
    {
        noteWait();
        return realCondClockWait.get() (condition, mutex, clock, until);
    }

    int sched_yield() noexcept
    {
        noteWait();
        return realYield.get()();
    }
}
