#pragma once
// Image buttons in menus. A menu is a targeted touch handler at priority -128 that
// swallows: it claims only a touch that begins on an enabled item while the item, the
// menu and all their ancestors are visible, shows the pressed picture while held and
// activates the item when the touch is released on it.
#include <functional>
#include <initializer_list>
#include <string>

#include "eng/layer.h"

namespace eng {

class Sprite;
using MenuCallback = std::function<void(Ref* sender)>;

// A button action bound to a member handler. The target is kept alive for the whole call,
// so a handler may replace the screen it belongs to.
template <class T>
MenuCallback menuHandler(T* target, void (T::*fn)(Ref*)) {
    return [target, fn](Ref* sender) {
        RefGuard keep(target);
        (target->*fn)(sender);
    };
}

class MenuItem : public Node {
public:
    static constexpr int kMenuPriority = -128;

    void setCallback(MenuCallback cb) { callback_ = std::move(cb); }
    bool hasCallback() const { return static_cast<bool>(callback_); }
    virtual void activate();
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    const char* typeName() const override { return "MenuItem"; }

protected:
    MenuItem();
    MenuCallback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// An item shown by a normal, a pressed and an optional disabled node (usually sprites).
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* pressed, MenuCallback cb = {});
    static MenuItemSprite* create(Node* normal, Node* pressed, Node* disabled, MenuCallback cb);
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    void setOpacity(uint8_t o) override;
    void setColor(Color3B c) override;
    Node* normalImage() const { return normal_; }
    Node* pressedImage() const { return pressed_; }
    std::string imageName() const override;

protected:
    MenuItemSprite() = default;
    void init(Node* normal, Node* pressed, Node* disabled, MenuCallback cb);
    void updateImages();
    Node* normal_ = nullptr;
    Node* pressed_ = nullptr;
    Node* disabled_ = nullptr;
};

// An item from two picture files.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create(const std::string& normalFile, const std::string& pressedFile, MenuCallback cb = {});
    // From two atlas frames.
    static MenuItemImage* createWithFrames(const std::string& normalFrame, const std::string& pressedFrame,
                                           MenuCallback cb = {});
};

class Menu : public Layer {
public:
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);
    Menu();
    ~Menu() override;

    void addItem(MenuItem* item);
    void alignItemsHorizontallyWithPadding(float padding);
    void alignItemsVerticallyWithPadding(float padding);
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    void registerWithTouchDispatcher() override;
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;
    const char* typeName() const override { return "Menu"; }

private:
    MenuItem* itemAt(Vec2 world) const;
    MenuItem* held_ = nullptr;
    bool enabled_ = true;
};

}  // namespace eng
