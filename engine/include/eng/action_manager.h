#pragma once
// Steps every running action once per frame, in the order the actions were started.
// Each target keeps the count of its actions and its paused state, so removing a node
// that runs none, as most removed tiles do, costs nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();

    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t numberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;
    void forgetTarget(const Node* target);

    // Marks the start of a frame step; actions started from here on take their first step next frame.
    void beginFrame() { ++frame_; }
    void update(double dt);
    size_t actionCount() const;
    void clear();

private:
    struct Entry {
        Action* action;
        Node* target;
        unsigned long long born;
        int32_t nextOfTarget;  // the target's next entry, -1 at the end of its chain
        bool dead;
    };
    void kill(size_t index);
    // The entry of the target's live actions started first with the tag, or -1.
    int32_t findByTag(int tag, const Node* target) const;
    void compact();
    void compactIfCrowded();

    std::vector<Entry> entries_;
    std::vector<Action*> graveyard_;
    std::vector<Action*> dying_;
    unsigned long long frame_ = 0;
    bool updating_ = false;
    bool dirty_ = false;
    size_t deadCount_ = 0;
};

}  // namespace eng
