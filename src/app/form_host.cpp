#include "app/form_host.h"

#include <algorithm>

namespace pylorak {

FormHost::~FormHost() {
  // A guarded pointer turns null when its window is already gone, and deleting null does nothing.
  for (auto& [name, form] : forms_) delete form.data();
}

FormWindow* FormHost::Loaded(std::string_view form) const {
  const auto it = forms_.find(form);
  return it == forms_.end() ? nullptr : it->second.data();
}

FormWindow* FormHost::Load(std::string_view form) {
  if (FormWindow* loaded = Loaded(form)) return loaded;
  const WindowLayout* layout = FindWindowLayout(form);
  if (layout == nullptr) return nullptr;
  // An owned window is a child window of its owner: the window system keeps it above the owner.
  auto* window = new FormWindow(*layout, dpi_, layout->owner.empty() ? nullptr : Loaded(layout->owner));
  const std::string name(form);
  forms_[name] = window;
  order_.push_back(name);
  window->Centre();
  if (const auto hook = hooks_.find(form); hook != hooks_.end()) hook->second(*window);
  return window;
}

void FormHost::Unload(std::string_view form) {
  const auto it = forms_.find(form);
  if (it == forms_.end()) return;
  FormWindow* window = it->second.data();
  forms_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), std::string(form)), order_.end());
  if (window != nullptr) {
    window->hide();
    window->deleteLater();  // it may be unloading itself from one of its own handlers
  }
}

void FormHost::UnloadAll() {
  while (!order_.empty()) Unload(order_.back());
}

}  // namespace pylorak
