// A minimal VST3 host written against the SDK's interfaces alone (no JUCE),
// which opens the plug-in's editor on an X window and closes it the way the
// SDK's own example host does: setFrame (nullptr), removed(), the view
// released, the plug-in terminated and its module unloaded; then it runs its
// run loop once more.
//
// The run loop belongs to the window, as the frame does: once removed() has
// returned, the window and its run loop go, and handlers still registered are
// released with them. A plug-in that calls the run loop after that (to
// unregister late, when its view is released) calls into a host object that
// no longer exists: this host stops the process then, as the real one would
// crash.
//
// usage: sdk-order-editor-host PATH/TO/Plugin.so

// Defines every interface's id in this file.
#define INIT_CLASS_IID
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

using namespace Steinberg;

namespace
{
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    // Host objects live on the stack for the whole run: their reference counts only count.
    template <typename Interface>
    struct HostObject : Interface
    {
        uint32 PLUGIN_API addRef() override { return ++refs; }
        uint32 PLUGIN_API release() override { return --refs; }
        std::atomic<uint32> refs { 1 };
    };

    struct HostApplication final : HostObject<Vst::IHostApplication>
    {
        tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Vst::IHostApplication::iid))
            {
                addRef();
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }

        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            const char* text = "SDK-order host";
            for (int i = 0; text[i] != 0 || (name[i] = 0); ++i)
                name[i] = (Vst::TChar) text[i];
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
        {
            *obj = nullptr;
            return kNotImplemented;
        }
    };

    // The frame and its run loop, as one object (the SDK's host does the same).
    // Handlers are held with a reference until they are unregistered.
    struct FrameWithRunLoop final : HostObject<IPlugFrame>, Linux::IRunLoop
    {
        // The window has gone: what is still registered is released, and any later
        // call means the plug-in kept a pointer to a host object that is dead.
        void close()
        {
            releaseAll();
            closed = true;
        }

        void checkOpen() const
        {
            if (closed)
            {
                std::fputs ("sdk-order-editor-host: the plug-in called the run loop of a closed window\n", stderr);
                std::abort();
            }
        }

        uint32 PLUGIN_API addRef() override { return HostObject<IPlugFrame>::addRef(); }
        uint32 PLUGIN_API release() override { return HostObject<IPlugFrame>::release(); }

        tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, IPlugFrame::iid))
                *obj = static_cast<IPlugFrame*> (this);
            else if (FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop::iid))
                *obj = static_cast<Linux::IRunLoop*> (this);
            else
            {
                *obj = nullptr;
                return kNoInterface;
            }
            addRef();
            return kResultOk;
        }

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
        {
            return view != nullptr && size != nullptr ? view->onSize (size) : kInvalidArgument;
        }

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            checkOpen();
            if (handler == nullptr)
                return kInvalidArgument;
            handler->addRef();
            eventHandlers.emplace (fd, handler);
            return kResultOk;
        }

        // Drops one descriptor per call, as the SDK's host does: a handler registered
        // for several descriptors has to unregister once for each.
        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            checkOpen();
            if (handler == nullptr)
                return kInvalidArgument;
            const auto it = std::find_if (eventHandlers.begin(), eventHandlers.end(),
                                          [handler] (const auto& entry) { return entry.second == handler; });
            if (it == eventHandlers.end())
                return kResultFalse;
            it->second->release();
            eventHandlers.erase (it);
            return kResultOk;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
        {
            checkOpen();
            if (handler == nullptr)
                return kInvalidArgument;
            handler->addRef();
            timers.push_back (handler);
            return kResultOk;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            checkOpen();
            for (auto it = timers.begin(); it != timers.end();)
            {
                if (*it == handler)
                {
                    (*it)->release();
                    it = timers.erase (it);
                }
                else
                    ++it;
            }
            return kResultOk;
        }

        // One pass of the loop: every readable descriptor's handler, every timer.
        void runOnce()
        {
            std::vector<pollfd> fds;
            for (const auto& entry : eventHandlers)
                fds.push_back ({ entry.first, POLLIN, 0 });
            if (! fds.empty())
                poll (fds.data(), fds.size(), 5);
            for (const auto& fd : fds)
            {
                if ((fd.revents & POLLIN) == 0)
                    continue;
                const auto range = eventHandlers.equal_range (fd.fd);
                std::vector<Linux::IEventHandler*> handlers;
                for (auto it = range.first; it != range.second; ++it)
                    handlers.push_back (it->second);
                for (auto* handler : handlers)
                    handler->onFDIsSet (fd.fd);
            }
            for (auto* timer : std::vector<Linux::ITimerHandler*> (timers))
                timer->onTimer();
        }

        size_t registeredCount() const { return eventHandlers.size() + timers.size(); }

        // What the SDK's host does when its run loop goes: release what is left.
        void releaseAll()
        {
            for (auto& entry : eventHandlers)
                entry.second->release();
            for (auto* timer : timers)
                timer->release();
            eventHandlers.clear();
            timers.clear();
        }

        std::multimap<int, Linux::IEventHandler*> eventHandlers;
        std::vector<Linux::ITimerHandler*> timers;
        bool closed = false;
    };

    template <typename Interface>
    Interface* queryFrom (FUnknown* object)
    {
        void* result = nullptr;
        return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk
                   ? static_cast<Interface*> (result)
                   : nullptr;
    }

    int fail (const char* what)
    {
        std::fprintf (stderr, "sdk-order-editor-host: %s\n", what);
        return 1;
    }

    // Runs the loop until `done` says so or the time is up; false on time-out.
    template <typename Condition>
    bool runUntil (FrameWithRunLoop& loop, Display* display, int milliseconds, Condition done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (! done())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            loop.runOnce();
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
        }
        return true;
    }

    // True once the plug-in's own window shows inside the host's.
    bool showsChildWindow (Display* display, Window window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        auto shown = false;
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count && ! shown; ++i)
            {
                XWindowAttributes attributes {};
                shown = XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
            }
            XFree (children);
        }
        return shown;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: sdk-order-editor-host PATH/TO/Plugin.so");

    XInitThreads();
    XSetErrorHandler (ignoreXError);
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return fail ("no X display");

    auto* module = dlopen (argv[1], RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr)
        return fail (dlerror());
    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFunction> (dlsym (module, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunction> (dlsym (module, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (module, "GetPluginFactory"));
    if (entry == nullptr || exit == nullptr || getFactory == nullptr || ! entry (module))
        return fail ("not a VST3 module");

    HostApplication host;
    FrameWithRunLoop frame;
    size_t left = 0;
    {
        auto* factory = getFactory();
        if (factory == nullptr)
            return fail ("no factory");

        Vst::IComponent* component = nullptr;
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }
        if (component == nullptr || component->initialize (&host) != kResultOk)
            return fail ("cannot create the component");

        TUID controllerId;
        Vst::IEditController* controller = nullptr;
        if (component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller == nullptr || controller->initialize (&host) != kResultOk)
            return fail ("cannot create the controller");

        auto* componentPoint = queryFrom<Vst::IConnectionPoint> (component);
        auto* controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return fail ("no connection points");
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        auto* view = controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return fail ("no X11 editor view");
        ViewRect size;
        view->getSize (&size);

        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                                 (unsigned int) std::max (1, size.getWidth()),
                                                 (unsigned int) std::max (1, size.getHeight()), 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);

        view->setFrame (&frame);
        if (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) != kResultOk)
            return fail ("the view did not attach");
        if (! runUntil (frame, display, 10000, [&] { return ! frame.eventHandlers.empty() && showsChildWindow (display, window); }))
            return fail ("the editor did not show, or registered no event handler with the run loop");

        // The SDK's own host closes its window in this order.
        view->setFrame (nullptr);
        view->removed();
        left = frame.registeredCount();
        frame.close();
        XDestroyWindow (display, window);
        XSync (display, False);
        view->release();

        controllerPoint->disconnect (componentPoint);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->release();
        componentPoint->release();
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
        factory->release();

        if (left != 0)
            std::fprintf (stderr, "sdk-order-editor-host: %zu handlers still registered after removed()\n", left);
    }
    exit();
    dlclose (module);

    frame.runOnce();
    frame.releaseAll();
    XCloseDisplay (display);
    if (left != 0)
        return 1;
    std::puts ("closed in the SDK's order; the module unloaded cleanly");
    return 0;
}
