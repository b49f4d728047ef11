#pragma once

// Marks a component (the modal layer) that, while showing, is the only subtree
// the debug overlay inspects.
class DebugForegroundLayer
{
public:
    virtual ~DebugForegroundLayer() = default;
};
