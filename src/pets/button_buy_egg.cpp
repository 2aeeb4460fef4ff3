/*
 * Tints the button's sprite on press and release, doing nothing when no sprite is set.
 */
#include "pets/button_buy_egg.h"

namespace Pet {

void ButtonBuyEgg::EffectMouseDown() {
    if (spriteRenderer) spriteRenderer->color = colorMouseDown;
}
void ButtonBuyEgg::EffectMouseUp() {
    if (spriteRenderer) spriteRenderer->color = colorNormal;
}

}  // namespace Pet
