/*
 * Runs the flirt at the tables and settles it against the player's charm, with no random draw.
 * flirt_action supplies both the menu line and the sentence for a choice, so flirt_menu and flirt
 * stay in step as long as both ask with the same clean mode and pronoun. flirt_menu builds the
 * list, takes a choice and hands it to flirt, which prints the outcome and updates charm, lays and
 * news. The day's flag is set by flirt_menu, so a direct call of flirt does not use up the day.
 */
#include "vmoth/tables/flirt.h"

#include <string>
#include <string_view>
#include <vector>

#include "igm/news.h"
#include "vmoth/helpers.h"

namespace vmoth {
namespace {

// A smile raises the charm by this much, and the gain line says so.
constexpr int16_t kSmileCharm = 1;

struct FlirtAction {
  std::string menu_line;
  std::string action;
};

// Choice k (1..6) for the clean mode; the pronoun is "her" or "him".
FlirtAction flirt_action(int k, bool clean, const std::string& p) {
  // The last choice of each list is the default branch, so a number above the list gets that text
  // instead of failing. In clean mode 6 would read as the hug.
  if (clean) {
    switch (k) {
      case 1:
        return {"|1|(|13|1|1|) |2|Talk to " + p, "You start to talk with " + p + "."};
      case 2:
        return {"|1|(|13|2|1|) |2|Smile at " + p, "You smile at " + p + "."};
      case 3:
        return {"|1|(|13|3|1|) |2|Wink at " + p, "You wink at " + p + "."};
      case 4:
        return {"|1|(|13|4|1|) |2|Shake hands with " + p, "You shake hands with " + p + "."};
      default:
        return {"|1|(|13|5|1|) |2|Hug " + p, "You try to hug " + p + "."};
    }
  }
  switch (k) {
    case 1:
      return {"|1|(|13|1|1|) |2|Wink at " + p, "You wink suductivly at " + p + "."};
    case 2:
      return {"|1|(|13|2|1|) |2|Wisper something to " + p,
              "You wisper a sexual phrase at " + p + "."};
    case 3:
      return {"|1|(|13|3|1|) |2|Hug " + p, "You stand up and begin to hug " + p + "."};
    case 4:
      return {"|1|(|13|4|1|) |2|Kiss " + p,
              "You take  " + p + " in your arms and begin to kiss " + p + "."};
    case 5:
      return {"|1|(|13|5|1|) |2|Grab " + p + " on the backside",
              "You grab " + p + " in a sexual way."};
    default:
      return {"|1|(|13|6|1|) |2|Take " + p + " to a back room.",
              "You begin to take " + p + " to a back room."};
  }
}

// Must agree with the cases in flirt_action: the clean list stops at 5, so the back room is never
// offered there.
int choices(const Visit& visit) { return visit.clean_mode() ? 5 : 6; }

}  // namespace

void flirt(Visit& visit, std::string_view choice, std::string_view pronoun) {
  igm::PlayerRecord& p = visit.door.player;
  const int k = decimal_to_long(choice);
  // Bolder choices need more charm: choice 3 gives 40, so a charm of 39 earns a slap and 40 a
  // smile. Choice 6 needs 70.
  const int threshold = 10 * k + 10;
  print(visit, "|10|" + flirt_action(k, visit.clean_mode(), std::string(pronoun)).action);
  print(visit, pronoun == "her" ? "|13|She then." : "|13|He then.", false);
  dot_pause(visit, 5, "13");

  const std::string name = trimmed_name(visit);
  const std::string_view server = visit.female() ? "waiter" : "waitress";
  // A slap costs no charm; it only reaches the news, and flirt_menu still marks the day as used.
  if (p.charm < threshold) {
    print(visit, "|10|slaps you!");
    igm::news_entry(visit.door, "`%" + name + " got slaped by a " + std::string(server) +
                                    " at the Velvet Moth");
    return;
  }
  print(visit, "|10|smiles!");
  const std::string gain = number_to_text(kSmileCharm);
  // Only choice 6 outside clean mode counts as a lay and makes the news. The charm gain is added
  // after the branch, for both cases.
  if (visit.clean_mode() || k < 6) {
    print(visit, "|2|(+" + gain + " charm)");
  } else {
    print(visit, "|2|(+" + gain + " charm, +1 lay)");
    igm::news_entry(visit.door,
                    "`%" + name + " got laid by a " + std::string(server) + " at the Velvet Moth");
    p.lays = add_clamped(p.lays, 1);
  }
  p.charm = add_clamped(p.charm, kSmileCharm);
}

void flirt_menu(Visit& visit) {
  if (visit.daily.flirt_today == 1) return refuse(visit, "|10|You better not try agian.");
  std::vector<std::string> texts;
  for (int k = 1; k <= choices(visit); ++k) {
    texts.push_back(flirt_action(k, visit.clean_mode(), visit.object_pronoun).menu_line);
  }
  // These views point into the strings of texts, so texts must be complete by now and must not
  // grow or go away while the list is in use.
  const std::vector<std::string_view> lines(texts.begin(), texts.end());
  const int choice = choose_from_list(
      visit, {"|13|So, what do you want to try? ", lines, "|10|What do you want to try? |14|",
              "You are about to flirt when...", false, false});
  // 0 means no flirt took place, so the day's flirt stays available.
  if (choice == 0) return;
  flirt(visit, number_to_text(int32_t{choice}), visit.object_pronoun);
  // Marked before the pause, once the outcome is on the screen.
  visit.daily.flirt_today = 1;
  press_enter_pause(visit, "10");
}

}  // namespace vmoth
