/*
 * Keeps a list of catalogue entries whose icons are cached and builds one scene object for each,
 * up to MaxBannerLoad. The data-arrived handler rebuilds everything from the manager's catalogue
 * and leaves the list hidden; after that the per-frame update looks for newly flagged icons, puts
 * them in at their catalogue order and remakes only the objects from the first changed place on.
 * Both paths build through BuildEntry and share the same position vectors, which must change
 * together because a button's click index is a position in them.
 */
#include "promo/fh_banner_collection.hpp"

#include <algorithm>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/storage/storage.hpp"
#include "engine/ui/layout_rect.hpp"
#include "promo/cache_file_name.hpp"
#include "promo/fh_banner_details.hpp"

namespace FernHollowSdk {

// The handler is also called directly, since the data may have arrived before this object was
// enabled and the event would then not come.
void FHBannerCollection::OnEnable() {
  FollowDataArrive(this, &FHBannerCollection::BannerColectionDataAarrived);
  BannerColectionDataAarrived();
}

void FHBannerCollection::OnDisable() { UnfollowDataArrive(this, &FHBannerCollection::BannerColectionDataAarrived); }

void FHBannerCollection::BannerColectionDataAarrived() {
  if (BannerParent) BannerParent->SetActive(false);
  FernHollowSdkManager* manager = ArrivedManager();
  // Without a manager the list is only hidden: its entries, objects and flags stay as the last
  // rebuild left them.
  if (!manager) return;
  _currentCrossPromoAsset.clear();
  listedPositions_.clear();
  entryObjects_.clear();
  buildStopped_ = false;
  // The new catalogue may be shorter than the old one, and OnUpdate indexes with this value before
  // it wraps it.
  scanAt_ = 0;

  if (BannerParent) {
    std::vector<kribble::SceneObject*> old;
    for (size_t i = 1; i < BannerParent->childCount(); ++i) {
      kribble::SceneObject& child = BannerParent->child(i);
      if (!child.isDestroyed()) old.push_back(&child);
    }
    for (kribble::SceneObject* child : old) engine().Destroy(*child);
  }

  const auto& data = manager->crossPromoAssetsRoot.data;
  // One flag for each catalogue entry; OnUpdate also compares this size with the catalogue's to
  // notice that the catalogue was replaced.
  listed_.assign(data.size(), false);
  for (size_t i = 0; i < data.size(); ++i) {
    if (!data[i]->isIconDownloaded) continue;
    _currentCrossPromoAsset.push_back(data[i]);
    listedPositions_.push_back(i);
    listed_[i] = true;
  }

  const std::string directory = engine().Get<kribble::Storage>().dataDirectory();
  for (size_t i = 0; i < _currentCrossPromoAsset.size() && static_cast<int>(i) < MaxBannerLoad; ++i) {
    if (!BannerTemplate || !BannerParent) break;
    // An icon that cannot be read ends this rebuild here, as a missing file would.
    if (!BuildEntry(i, directory)) {
      // Returning here leaves isDataLaoded as it was and stops OnUpdate from building more, though
      // it still records newly cached icons.
      buildStopped_ = true;
      return;
    }
  }
  if (!_currentCrossPromoAsset.empty()) isDataLaoded = true;
}

// The object is recorded before its icon is read, so even a failed build leaves
// entryObjects_[position] matching list position `position`.
bool FHBannerCollection::BuildEntry(size_t position, const std::string& directory) {
  const FHCrossPromoAsset& entry = *_currentCrossPromoAsset[position];
  kribble::SceneObject& made = engine().Instantiate(*BannerTemplate, BannerParent.get());
  entryObjects_.emplace_back(&made);
  if (auto* rect = made.GetComponent<kribble::LayoutRect>()) {
    // With an EntryStep of 120, position 0 stays where the template puts it and position 2 sits
    // 240 units lower.
    rect->SetAnchoredPosition(rect->anchoredPosition() - glm::vec2(0, EntryStep * static_cast<float>(position)));
  }
  FHBannerDetails* details = made.GetComponent<FHBannerDetails>();
  assert(details && "the banner template carries an FHBannerDetails");
  if (details->gameNameText) details->gameNameText->SetText(entry.appname.value_or(""));
  if (details->gameDescriptionText) details->gameDescriptionText->SetText(entry.appdescription.value_or(""));
  if (details->gameDownloadsText) details->gameDownloadsText->SetText(entry.appdownloads.value_or(""));
  std::shared_ptr<kribble::Texture> icon =
      GetTexture(CachePath(directory, entry, MediaKind::Icon), MediaKind::Icon, _currentCrossPromoAsset[position]);
  if (!icon) return false;
  if (details->image) details->image->SetTexture(std::move(icon));
  // The index is fixed when the handler is made, so an entry that moves in the list needs a new
  // object to open the right page.
  const int index = static_cast<int>(position);
  kribble::Ref<FHBannerCollection> self(this);
  for (kribble::Button* button : {details->PlayButton.get(), details->BannerButton.get()}) {
    if (!button) continue;
    button->AddListener([self, index] {
      if (self) self->OnClickEvent(index);
    });
  }
  return true;
}

// With five objects and a MaxBannerLoad of 5, a change at position 2 destroys objects 4, 3 and 2
// and builds 2 to 4 again; the entry pushed to position 5 gets no object. A change at position 7
// destroys and builds nothing.
void FHBannerCollection::BuildEntriesFrom(size_t from) {
  if (!BannerTemplate || !BannerParent || buildStopped_) return;
  // Only the objects from that position on are made again; a shown list stays shown.
  while (entryObjects_.size() > from) {
    if (entryObjects_.back()) engine().Destroy(*entryObjects_.back());
    entryObjects_.pop_back();
  }
  const std::string directory = engine().Get<kribble::Storage>().dataDirectory();
  for (size_t i = entryObjects_.size(); i < _currentCrossPromoAsset.size() && static_cast<int>(i) < MaxBannerLoad;
       ++i) {
    if (!BuildEntry(i, directory)) {
      buildStopped_ = true;
      return;
    }
  }
}

void FHBannerCollection::OnUpdate() {
  // A cache routine raises nothing when it flags an icon, so the catalogue is looked over a slice a
  // frame: a long one costs a frame little, and a short one is seen whole every frame.
  constexpr size_t kEntriesPerFrame = 1024;
  // Every entry known is listed, or none is known yet: nothing to look over.
  if (listedPositions_.size() == listed_.size()) return;
  FernHollowSdkManager* manager = ArrivedManager();
  if (!manager) return;
  const auto& data = manager->crossPromoAssetsRoot.data;
  // A catalogue that changed without its event waits for the rebuild the event brings.
  if (data.empty() || data.size() != listed_.size() || listedPositions_.size() == data.size()) return;
  std::optional<size_t> firstChanged;
  // A catalogue of 3000 entries is covered in three frames, scanAt_ carrying the place over; one
  // of 10 is gone through exactly once in a call.
  for (size_t n = 0; n < std::min(kEntriesPerFrame, data.size()); ++n, scanAt_ = (scanAt_ + 1) % data.size()) {
    if (listed_[scanAt_] || !data[scanAt_]->isIconDownloaded) continue;
    // If the listed positions are 0, 4 and 9 and entry 6 is newly cached, this finds the 9, so the
    // entry goes in at list position 2. That position is worked out before the insert, which
    // invalidates the iterator.
    const auto at = std::lower_bound(listedPositions_.begin(), listedPositions_.end(), scanAt_);
    const size_t position = static_cast<size_t>(at - listedPositions_.begin());
    listedPositions_.insert(at, scanAt_);
    _currentCrossPromoAsset.insert(_currentCrossPromoAsset.begin() + static_cast<std::ptrdiff_t>(position),
                                   data[scanAt_]);
    listed_[scanAt_] = true;
    // The scan can wrap from the catalogue's end to its start, so a later find may belong earlier
    // in the list; the smallest position covers every object that moved.
    firstChanged = std::min(firstChanged.value_or(position), position);
  }
  if (!firstChanged) return;
  BuildEntriesFrom(*firstChanged);
  if (!buildStopped_) isDataLaoded = true;
}

// A call made before isDataLaoded is set does nothing and is not remembered.
void FHBannerCollection::ShowMoreApps() {
  if (isDataLaoded && BannerParent) BannerParent->SetActive(true);
}

void FHBannerCollection::TurnOffMoreApps() {
  if (BannerParent) BannerParent->SetActive(true);
}

// The index counts listed entries, not catalogue entries: with icons cached for catalogue entries
// 3 and 8 only, index 1 opens entry 8.
void FHBannerCollection::OnClickEvent(int index) {
  if (index < 0 || static_cast<size_t>(index) >= _currentCrossPromoAsset.size()) {
    engine().log().Warning("FHBannerCollection.OnClickEvent: no entry at position " + std::to_string(index));
    return;
  }
  OpenStorePage(*_currentCrossPromoAsset[static_cast<size_t>(index)]);
}

}  // namespace FernHollowSdk
