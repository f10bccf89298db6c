#pragma once
// A two-button popup: a dimmed backdrop and a window picture that bounces in, with two
// answer buttons that call member operations of a target and then take the popup away.
#include <functional>

#include "eng/geometry.h"
#include "eng/layer.h"

class AlertView : public eng::Layer {
public:
    using Callback = std::function<void(eng::Ref*)>;

    static constexpr int kWindowMenuTag = 5000;

    // The texts are accepted and not shown; the pictures carry everything the popup shows.
    static AlertView* create(const char* text1, const char* text2, const char* text3, const char* text4,
                             eng::Ref* target, Callback firstCallback, Callback secondCallback);
    // Binds two member operations of the target.
    template <class T>
    static AlertView* create(const char* text1, const char* text2, const char* text3, const char* text4, T* target,
                             void (T::*firstCallback)(eng::Ref*), void (T::*secondCallback)(eng::Ref*)) {
        return create(text1, text2, text3, text4, target, bind(target, firstCallback), bind(target, secondCallback));
    }

    ~AlertView() override;
    bool init(const char* text1, const char* text2, const char* text3, const char* text4, eng::Ref* target,
              Callback firstCallback, Callback secondCallback);

    void button1Callback(eng::Ref* sender);
    void button2Callback(eng::Ref* sender);
    void cleanUpCallback();
    eng::Rect getPopUpWindowSize() const;

    const char* typeName() const override { return "AlertView"; }

private:
    template <class T>
    static Callback bind(T* target, void (T::*fn)(eng::Ref*)) {
        return [target, fn](eng::Ref* object) { (target->*fn)(object); };
    }
    void answer(const Callback& callback);

    eng::Ref* target = nullptr;  // not retained: the caller keeps it alive
    Callback firstCallback;
    Callback secondCallback;
};
