#include "app/windows.h"

#include "app/about.h"
#include "app/marne1.h"
#include "calc/calculator.h"
#include "platform/forms/engine.h"

void registerWindows() {
    forms::registerWindow<marne1>("marne1");
    forms::registerWindow<about>("about");
    forms::registerWindow<Calculator>("Calculator");
}
