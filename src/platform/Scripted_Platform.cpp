/*
 * Records each request in a public list and answers from the front of the matching answer queue,
 * falling back to a default when that queue is empty. Run_Modal and Stop_Modal share stop_codes_,
 * keyed by window, so a Stop_Modal made during the on_run_modal handler replaces the handler's own
 * return code.
 */
#include "platform/Scripted_Platform.h"

namespace platform {

namespace {
// Leaves the queue untouched when it is empty.
template <typename T>
T take_front(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T value = std::move(queue.front());
  queue.pop_front();
  return value;
}
}  // namespace

void Scripted_Platform::Message_Box(const QString& text) { messages.append(text); }

bool Scripted_Platform::Yes_No_Box(const QString& text) {
  questions.append(text);
  return take_front(yes_no_answers, default_yes_no);
}

std::optional<bool> Scripted_Platform::Yes_No_Box_While(const QString& text,
                                                        const std::function<bool()>& holds) {
  // When holds is false at once, nothing is recorded and no scripted answer is used up.
  if (!holds()) return std::nullopt;
  return Yes_No_Box(text);
}

QStringList Scripted_Platform::Open_Panel(const Open_Panel_Options& options) {
  open_requests.append(options);
  return take_front(open_answers, QStringList());
}

QString Scripted_Platform::Save_Panel(const Save_Panel_Options& options) {
  save_requests.append(options);
  // A type answer is taken only for panels that offer file_types, so save_type_answers stays in
  // step with those panels alone.
  if (!options.file_types.isEmpty()) {
    const int type = take_front(save_type_answers, 0);
    if (options.chosen_type) *options.chosen_type = type;
  }
  return take_front(save_answers, QString());
}

std::optional<QColor> Scripted_Platform::Color_Panel(const QColor&, const QString&) {
  return take_front(color_answers, std::optional<QColor>());
}

std::optional<QFont> Scripted_Platform::Font_Panel(const QFont& initial, const QString& title) {
  font_requests.append({initial, title});
  return take_front(font_answers, std::optional<QFont>());
}

int Scripted_Platform::Run_Modal(QObject* window) {
  modal_runs.append(window);
  // Drops any code from a Stop_Modal made outside a run, so only a stop during this run counts.
  stop_codes_.erase(window);
  int code = on_run_modal ? on_run_modal(window) : 0;
  if (auto it = stop_codes_.find(window); it != stop_codes_.end()) {
    code = it->second;
    stop_codes_.erase(it);
  }
  return code;
}

void Scripted_Platform::Stop_Modal(QObject* window, int code) { stop_codes_[window] = code; }

bool Scripted_Platform::Open_Url(const QUrl& url, const std::function<void()>& on_failure) {
  opened_urls.append(url);
  // With open_url_result false, the handler runs here and is not queued.
  if (!open_url_result) {
    if (on_failure) on_failure();
    return false;
  }
  open_url_failures.append(on_failure);
  return true;
}

void Scripted_Platform::Terminate(int status) { terminated = status; }

}  // namespace platform
