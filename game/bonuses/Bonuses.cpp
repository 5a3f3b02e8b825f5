/*
 * Offers up to two cards drawn by weight and grants the bonus of the one whose rewarded video is
 * watched. Awake collects the card buttons, Reset hides them and builds the card list, Activate
 * draws and wires the offer, and OnRewarded passes the bonus to the BonusManager. Reset must run
 * before Activate, which finds no cards otherwise. _bValidate and _bonusInfos run in parallel, so
 * an index kept in bonusIndexes names the same card in both.
 */
#include "game/bonuses/Bonuses.h"

#include <algorithm>
#include <string>

#include "game/bonuses/BonusActivation.h"
#include "game/core/Game.h"
#include "game/level/Map.h"
#include "gameutils/AdsManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Hollin {

using namespace platform;
using Bonus = BonusManager::Bonus;

PLATFORM_DEFINE_TYPE(Bonuses)
void Bonuses::Reflect(TypeBuilder<Bonuses>& t) {
    t.Field("_bonusInfos", &Bonuses::_bonusInfos)
        .Field("_bValidate", &Bonuses::_bValidate)
        .Field("_bonusActive", &Bonuses::_bonusActive)
        .Field("_currentTimeBonusActive", &Bonuses::_currentTimeBonusActive)
        .Field("bonusIndexes", &Bonuses::bonusIndexes)
        .Field("bNo", &Bonuses::bNo)
        .Field("bPlay", &Bonuses::bPlay)
        .Field("bParent", &Bonuses::bParent)
        .Method("ActivateNo", &Bonuses::ActivateNo)
        .Method("ActivatePlay", &Bonuses::ActivatePlay);
}

namespace {
// Redraws before the slot falls back to the first allowed card in order: a card of chance 0 that is
// not first can never be drawn, so an offer whose only allowed card is such a card must still end.
constexpr int kMaxRedraws = 256;
}  // namespace

void Bonuses::Awake() {
    HLBehaviour::Awake();
    _bValidate.clear();
    if (!bParent) {
        Log::Error("Bonuses '" + gameObject()->name + "': bParent is not set; the panel has no cards");
        return;
    }
    std::vector<Button*> buttons;
    bParent->GetComponentsInChildren<Button>(buttons, false);
    for (Button* b : buttons) _bValidate.emplace_back(b);
}

// The counter rises only while a bonus is active, and its parity tells the first Reset after a win
// from the second. From 0, the first makes it 1 and returns with the bonus kept; the second makes
// it 2, drops the bonus and prepares a new offer.
void Bonuses::Reset() {
    if (_bonusActive) ++_currentTimeBonusActive;
    if (_currentTimeBonusActive % 2 == 0) {
        _bonusActive = false;
    } else if (_bonusActive) {
        return;  // the won bonus runs for one more level: bonuses and cards stay as they are
    }
    if (GAME && GAME->bonusManager) GAME->bonusManager->ResetBonuses();
    // Sized to match _bValidate. A button without a BonusActivation keeps a null entry, which
    // weighs 0 and is never allowed.
    _bonusInfos.assign(_bValidate.size(), nullptr);
    for (size_t i = 0; i < _bValidate.size(); ++i) {
        BonusActivation* card = _bValidate[i] ? _bValidate[i]->GetComponent<BonusActivation>() : nullptr;
        if (!card && _bValidate[i])
            Log::Error("Bonuses: card button '" + _bValidate[i]->gameObject()->name + "' has no BonusActivation");
        _bonusInfos[i] = card;
        if (card) card->Reset();
    }
    // All cards start hidden; EnableBonus shows the drawn ones again.
    for (const auto& b : _bValidate)
        if (b) b->gameObject()->SetActive(false);
}

void Bonuses::ActivateLastBonus(Bonus prevBonus) {
    if (prevBonus != Bonus::None && GAME && GAME->bonusManager) GAME->bonusManager->SetBonus(prevBonus);
}

// Weighted draw by running sum. With chances 10, 20 and 10 the total is 40; a draw of 15 passes
// the first sum, 10, and stops at the second, 30, giving index 1. A draw of 0 stops at index 0
// whatever its chance.
int Bonuses::SelectIndex() {
    int total = 0;
    for (const auto& c : _bonusInfos) total += c ? c->chance : 0;
    const int draw = Random::Range(0, total);
    int sum = 0;
    for (size_t i = 0; i < _bonusInfos.size(); ++i) {
        sum += _bonusInfos[i] ? _bonusInfos[i]->chance : 0;
        if (sum >= draw) return static_cast<int>(i);
    }
    // An empty list ends here, so 0 is not proof of a card; EnableBonus checks the size itself.
    return 0;
}

// Slot 1 is compared with the card stored for slot 0, so slot 0 has to be filled first. The index
// must already be in range. With no map loaded, no bonus is excluded.
bool Bonuses::Allowed(int slot, int index) const {
    if (slot == 1 && index == bonusIndexes[0]) return false;
    const BonusActivation* card = _bonusInfos[index].get();
    if (!card) return false;
    Map* map = GAME ? GAME->map() : nullptr;
    if (map && std::find(map->excludedBonus.begin(), map->excludedBonus.end(), card->bonus) != map->excludedBonus.end())
        return false;
    return true;
}

bool Bonuses::EnableBonus(int activatedBonus, int bonusIndex) {
    const int n = static_cast<int>(_bonusInfos.size());
    if (n == 0 || activatedBonus < 0 || activatedBonus > 1) return false;
    // Finding one allowed card first proves that the redraw loop below can end.
    int firstAllowed = -1;
    for (int i = 0; i < n && firstAllowed < 0; ++i)
        if (Allowed(activatedBonus, i)) firstAllowed = i;
    if (firstAllowed < 0) {
        // Every card is excluded here (or is the other slot's card): the slot stays empty rather than
        // redrawing forever.
        Log::Warning("Bonuses: no card may be offered in slot " + std::to_string(activatedBonus) + "; it stays empty");
        return false;
    }
    // Wraps any integer into 0 to n - 1: with n = 4, -1 gives -1, then 3, then 3.
    int index = ((bonusIndex % n) + n) % n;
    for (int tries = 0; !Allowed(activatedBonus, index); ++tries) {
        // After kMaxRedraws draws the index becomes firstAllowed, which passes Allowed and stops
        // the loop.
        index = tries < kMaxRedraws ? ((SelectIndex() % n) + n) % n : firstAllowed;
    }
    bonusIndexes[activatedBonus] = index;
    if (_bValidate[index]) _bValidate[index]->gameObject()->SetActive(true);
    return true;
}

void Bonuses::SelectTwoBonuses() {
    const int first = SelectIndex();
    const int second = SelectIndex();
    EnableBonus(0, first);
    EnableBonus(1, second);
}

void Bonuses::Activate() {
    bool filled[2] = {false, false};
    if (_bonusInfos.size() >= 2) {
        // Both draws may name the same card; EnableBonus then redraws for slot 1.
        const int first = SelectIndex();
        const int second = SelectIndex();
        filled[0] = EnableBonus(0, first);
        filled[1] = EnableBonus(1, second);
    } else if (_bonusInfos.size() == 1) {
        filled[0] = EnableBonus(0, SelectIndex());
    } else {
        Log::Error("Bonuses '" + gameObject()->name + "': no cards to offer");
    }
    if (bNo) bNo->gameObject()->SetActive(false);
    if (bPlay) bPlay->gameObject()->SetActive(false);

    // A tap starts one rewarded video; the listeners of earlier offers are dropped so that a card
    // offered again does not start one video per past offer.
    for (const auto& b : _bValidate)
        if (b) b->RemoveAllListeners();
    for (int slot = 0; slot < 2; ++slot) {
        if (!filled[slot]) continue;
        Button* card = _bValidate[bonusIndexes[slot]].get();
        if (!card) continue;
        // The listener captures the slot, not the card, so OnRewarded looks up bonusIndexes when
        // the video ends. Without an ads manager the tap reports false and changes nothing.
        card->AddListener([this, slot] {
            GameUtils::HLManager* m = hlManager();
            if (m && m->adsManager)
                m->adsManager->ShowRewarded([this, slot](bool status) { OnRewarded(slot, status); });
            else
                OnRewarded(slot, false);
        });
    }
    if (bNo) {
        bNo->RemoveAllListeners();
        // Declining goes straight to Playing without setting a bonus.
        bNo->AddListener([] {
            Log::Info("HitNoThx");
            if (HLBehaviour::GAME) HLBehaviour::GAME->SetState(Game::States::Playing);
        });
    }
    // The decline button appears 1.5 seconds after the offer. The string is the name registered in
    // Reflect, so rename both together.
    Invoke("ActivateNo", 1.5f);
}

void Bonuses::OnRewarded(int slot, bool status) {
    if (!status) return;  // closed early or nothing to show: the card stays offered
    CancelInvoke();       // the decline button's fade-in, if still pending
    BonusActivation* card = _bonusInfos[bonusIndexes[slot]].get();
    if (card && GAME && GAME->bonusManager) GAME->bonusManager->SetBonus(card->bonus);
    if (card) card->Activated();
    if (bNo) bNo->gameObject()->SetActive(false);
    Activate(bPlay.get());
    // Makes the next Reset keep this bonus instead of clearing it.
    _bonusActive = true;
    if (bNo) bNo->gameObject()->SetActive(false);
}

// Fades a button in over 1.5 seconds: the image goes from clear white to opaque green, the text
// from clear to opaque white. Either part may be missing.
void Bonuses::Activate(Button* button) {
    if (!button) return;
    Image* image = button->GetComponent<Image>();
    Text* text = nullptr;
    // Takes the first Text found below the button, in child order; text ends up null when no child
    // has one.
    for (Transform* child : button->transform()->children())
        if ((text = child->gameObject()->GetComponentInChildren<Text>(true))) break;
    if (text) {
        text->color = Color(1, 1, 1, 0);
        Tween::ColorTo(*text, [text] { return text->color; }, [text](Color c) { text->color = c; }, Color(1, 1, 1, 1), 1.5f);
    }
    if (image) {
        image->color = Color(1, 1, 1, 0);
        Tween::ColorTo(*image, [image] { return image->color; }, [image](Color c) { image->color = c; }, Color(0, 1, 0, 1),
                       1.5f);
    }
    // Shown only after the colours are set to clear, so the button does not flash at its old
    // opacity.
    button->gameObject()->SetActive(true);
}

void Bonuses::ActivateNo() { Activate(bNo.get()); }
void Bonuses::ActivatePlay() { Activate(bPlay.get()); }

}  // namespace Hollin
