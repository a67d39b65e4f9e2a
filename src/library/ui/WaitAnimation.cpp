/*
 * Steps through the wheel's frames on a timer that runs only between Play and Stop.
 */
#include "library/ui/WaitAnimation.h"

#include "library/ui/LibUiBitmaps.h"

TWaitAnimation::TWaitAnimation(QWidget* parent) : QLabel(parent)
{
    resize(32, 32);
    setPixmap(WaitWheelFrame(0));
    timer_.setInterval(WaitWheelFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
}

void TWaitAnimation::Play()
{
    timer_.start();
}

void TWaitAnimation::Stop()
{
    timer_.stop();
}

void TWaitAnimation::Step()
{
    // The remainder leads from the last frame back to 0; Stop keeps the current frame.
    frame_ = (frame_ + 1) % WaitWheelFrameCount;
    setPixmap(WaitWheelFrame(frame_));
}
