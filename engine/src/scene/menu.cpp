/*
 * Provides menu items, their sprite and image forms, and the menu that turns touches into
 * activations. A touch selects the item under it, sliding moves the selection, and lifting
 * activates the item still held. The menu keeps a reference in held_ for as long as an item is
 * selected, so the item survives being removed mid-touch.
 */
#include "eng/menu.h"

#include <algorithm>

#include "eng/director.h"
#include "eng/sprite.h"
#include "eng/touch.h"

namespace eng {

MenuItem::MenuItem() { anchor_ = {0.5f, 0.5f}; }

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The handler may remove the item and its menu.
    RefGuard keep(this);
    // Calls a copy, so the function stays alive even if callback_ changes while it runs.
    MenuCallback cb = callback_;
    cb(this);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* pressed, MenuCallback cb) {
    return create(normal, pressed, nullptr, std::move(cb));
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* pressed, Node* disabled, MenuCallback cb) {
    auto* item = new MenuItemSprite();
    item->init(normal, pressed, disabled, std::move(cb));
    item->autorelease();
    return item;
}

// The images become children, which hold them, while the three pointers just name them. Any may be
// null; the item takes its size from the normal image.
void MenuItemSprite::init(Node* normal, Node* pressed, Node* disabled, MenuCallback cb) {
    callback_ = std::move(cb);
    normal_ = normal;
    pressed_ = pressed;
    disabled_ = disabled;
    for (Node* n : {normal_, pressed_, disabled_}) {
        if (!n) continue;
        n->setAnchorPoint({0, 0});
        n->setPosition(0, 0);
        addChild(n);
    }
    if (normal_) setContentSize(normal_->getContentSize());
    updateImages();
}

void MenuItemSprite::updateImages() {
    // The normal image also stands in for a missing one: it stays visible when selected without a
    // pressed image, or disabled without a disabled one.
    if (normal_) normal_->setVisible(enabled_ ? (!selected_ || !pressed_) : !disabled_);
    if (pressed_) pressed_->setVisible(enabled_ && selected_);
    if (disabled_) disabled_->setVisible(!enabled_);
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImages();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImages();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImages();
}

void MenuItemSprite::setOpacity(uint8_t o) {
    Node::setOpacity(o);
    for (Node* n : {normal_, pressed_, disabled_})
        if (n) n->setOpacity(o);
}

void MenuItemSprite::setColor(Color3B c) {
    Node::setColor(c);
    for (Node* n : {normal_, pressed_, disabled_})
        if (n) n->setColor(c);
}

std::string MenuItemSprite::imageName() const { return normal_ ? normal_->imageName() : std::string(); }

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& pressedFile, MenuCallback cb) {
    auto* item = new MenuItemImage();
    item->init(Sprite::create(normalFile), Sprite::create(pressedFile), nullptr, std::move(cb));
    item->autorelease();
    return item;
}

MenuItemImage* MenuItemImage::createWithFrames(const std::string& normalFrame, const std::string& pressedFrame,
                                               MenuCallback cb) {
    auto* item = new MenuItemImage();
    item->init(Sprite::createWithSpriteFrameName(normalFrame), Sprite::createWithSpriteFrameName(pressedFrame), nullptr,
               std::move(cb));
    item->autorelease();
    return item;
}

Menu* Menu::create() {
    auto* m = new Menu();
    m->autorelease();
    return m;
}

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    Menu* m = create();
    for (MenuItem* i : items) m->addItem(i);
    return m;
}

Menu::Menu() {
    const Size w = Director::get()->getWinSize();
    // The origin sits at the middle of the window, which is why the align functions lay items out
    // around zero.
    setPosition(w.width / 2, w.height / 2);
    touchMode_ = TouchMode::OneByOne;
    touchPriority_ = MenuItem::kMenuPriority;
    swallows_ = true;
    touchEnabled_ = true;
}

Menu::~Menu() {
    // Set if the menu dies in the middle of a touch.
    if (held_) held_->release();
}

void Menu::addItem(MenuItem* item) { addChild(item); }

// Uses the fixed menu priority and swallowing, whatever touchPriority_ and swallows_ hold.
void Menu::registerWithTouchDispatcher() {
    Director::get()->touchDispatcher().addTargetedHandler(this, static_cast<TargetedTouchHandler*>(this),
                                                          MenuItem::kMenuPriority, true);
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    // Starts at minus one padding because the loop adds one per item, one more than there are
    // gaps. Widths 40 and 60 with padding 10 give 110, so x starts at -55 and the centres land at
    // -35 and 25.
    float total = -padding;
    for (Node* c : children_) total += c->getContentSize().width * c->getScaleX() + padding;
    float x = -total / 2;
    for (Node* c : children_) {
        const float w = c->getContentSize().width * c->getScaleX();
        c->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    float total = -padding;
    for (Node* c : children_) total += c->getContentSize().height * c->getScaleY() + padding;
    // Works from the top down: two heights of 20 with padding 10 total 50, giving centres at 15
    // and -15.
    float y = total / 2;
    for (Node* c : children_) {
        const float h = c->getContentSize().height * c->getScaleY();
        c->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

MenuItem* Menu::itemAt(Vec2 world) const {
    // Goes from the last child to the first, so where items overlap the later one gets the touch.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // Testing in the item's own space takes its position, scale and rotation into account.
        const Vec2 local = item->convertToNodeSpace(world);
        const Size s = item->getContentSize();
        if (Rect(0, 0, s.width, s.height).containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
    // While an item is held, a second touch is refused.
    if (!enabled_ || held_) return false;
    // A hidden ancestor hides the menu as well, so the whole chain is checked.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    MenuItem* item = itemAt(touch->getLocation());
    if (!item) return false;
    held_ = item;
    held_->retain();
    held_->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    MenuItem* item = itemAt(touch->getLocation());
    // Also covers staying outside every item, where both are null. Sliding off clears the
    // selection, and sliding onto an item selects it, even a different one from the first.
    if (item == held_) return;
    if (held_) {
        held_->unselected();
        held_->release();
    }
    held_ = item;
    if (held_) {
        held_->retain();
        held_->selected();
    }
}

void Menu::onTouchEnded(Touch* touch) {
    MenuItem* item = held_;
    // Cleared before the handler runs: if that destroys the menu, the destructor must not release
    // the item again. The local pointer carries the reference to the end, and no member is touched
    // after activate.
    held_ = nullptr;
    if (!item) return;
    item->unselected();
    // Only an item still in this menu activates.
    if (item->getParent() == this) item->activate();
    item->release();
}

// Drops the selection as onTouchEnded does, but without activating.
void Menu::onTouchCancelled(Touch* touch) {
    if (!held_) return;
    held_->unselected();
    held_->release();
    held_ = nullptr;
}

}  // namespace eng
