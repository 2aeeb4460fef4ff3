/*
 * Rebuilds the row of pet icons from the species list: each species with at least one living pet
 * gets an icon from the pool, and the whole view is hidden when no species has one.
 */
#include "pets/pet_icons.h"

namespace Pet {

void PetIconView::Setup(IPetUpgradeData* petData) {
    if (avatarView && petData) avatarView->sprite = petData->BigAvatar();
    Active();
}

void AllPetIconView::UpdateView() {
    _shown = 0;
    if (!petDataStore || !view) return;
    bool any = false;
    for (PetUpgradeData* species : petDataStore->Species()) any = any || species->HaveOwned();
    if (!any) {
        view->SetActive(false);
        return;
    }
    view->SetActive(true);
    if (!petIconViewTemplate) return;
    // Icons from the last update are switched off before new ones are requested, so the row is
    // built again from its start.
    _pooler.InActiveAll();
    petIconViewTemplate->gameObject()->SetActive(false);
    for (PetUpgradeData* species : petDataStore->Species()) {
        if (!species->HaveOwned()) continue;
        auto* icon = _pooler.GetObj(petIconViewTemplate.Get(), petIconViewTemplate->gameObject()->Parent());
        if (!icon) continue;
        icon->gameObject()->SetLocalScale({1, 1, 1});
        icon->gameObject()->SetLocalRotation(0);
        icon->gameObject()->SetLocalPosition({0, 0, 0});
        icon->Setup(species);
        // The icons stand in a row; the template's rectangle says how wide one is.
        if (auto* rect = icon->gameObject()->GetComponent<Platform::RectTransform>()) {
            auto* templateRect = petIconViewTemplate->gameObject()->GetComponent<Platform::RectTransform>();
            // Without a template rectangle the width counts as 80, so the third icon (_shown is 2)
            // stands 80 * 1.1 * 2 = 176 to the right.
            const float w = templateRect ? templateRect->sizeDelta.x : 80;
            rect->anchoredPosition = {
                (templateRect ? templateRect->anchoredPosition.x : 0) + w * 1.1f * _shown,
                templateRect ? templateRect->anchoredPosition.y : 0};
        }
        // Counts placed icons, not species looked at, so a species without pets leaves no gap.
        ++_shown;
    }
}

}  // namespace Pet
