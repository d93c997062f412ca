// The loaded windows of the program, by name, in the order they were loaded. Loading a window
// builds it from its WindowLayout, centres it and runs its load hook (the form's load event);
// unloading destroys it, so the next load starts from the design state again. Lives on the UI
// thread and owns every window it loaded.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/form_window.h"

namespace pylorak {

class FormHost {
 public:
  using LoadHook = std::function<void(FormWindow&)>;

  explicit FormHost(double dotsPerInch) : dpi_(dotsPerInch) {}
  ~FormHost();
  FormHost(const FormHost&) = delete;
  FormHost& operator=(const FormHost&) = delete;

  // Runs when the named window is loaded, after it is built and centred.
  void SetLoadHook(const std::string& form, LoadHook hook) { hooks_[form] = std::move(hook); }

  FormWindow* Loaded(std::string_view form) const;  // nullptr when not loaded
  FormWindow* Load(std::string_view form);          // nullptr for an unknown name
  void Unload(std::string_view form);
  // Every loaded window, the most recently loaded first.
  void UnloadAll();
  const std::vector<std::string>& LoadOrder() const { return order_; }

  double DotsPerInch() const { return dpi_; }

 private:
  double dpi_;
  std::map<std::string, QPointer<FormWindow>, std::less<>> forms_;
  std::vector<std::string> order_;
  std::map<std::string, LoadHook, std::less<>> hooks_;
};

}  // namespace pylorak
