// The priest hears a confession: the first of his words found in it
// answers, else one of three comforts.
#include "igm/input.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/backtables/priest.h"
#include "vmoth/helpers.h"

namespace vmoth {

namespace {

// Only the first 60 characters of a confession are heard.
constexpr size_t kHeard = 60;

enum class Effect { kNone, kStrength, kVigour };

struct Keyword {
  std::string_view word;
  std::string_view reply;
  Effect effect = Effect::kNone;
};

// Tried in this order; the first found answers. None holds an earlier one
// as a whole word, so each can be reached.
constexpr Keyword kKeywords[] = {
    {"VIOLA CRANE", "|1|Ah, the nightingale of the north road!"},
    {"MABEL", "|15|Sexiest lady alive!"},
    {"SATAN", "|4|The streets will run red with the blood of the non-believers!"},
    {"GOLD", "|14|You feel richer!"},
    {"FUCK", "|2|Same to you f**k head!"},
    {"SHIT", "|2|You smell like s**t!"},
    {"EAT ME", "|2|Eat yourself"},
    {"DAMN", "|4|Damn yourself!"},
    {"KRIBO527", "|5|Wow, you understand so much about cool things!", Effect::kStrength},
    {"ASS", "|2|I don't know what a donkey has to do with this."},
    {"SEX", "|5|Whats this about sex, eh? Come back later, i'll be waiting..."},
    {"FRIEND", "|11|Would you like to be my friend?"},
    {"PLUM IS BOLD", "|6|You sure know who rules!", Effect::kVigour},
    {"DUDE", "|10|Like, totaly narly dude!"},
    {"NO WAY", "|2|Which way??"},
    {"SOURWATER", "|3|\"The rain knows my name and it never calls me back\""},
    {"RAGE", "|3|\"Tear Down the Baron's Tollgate\""},
    {"INSAINE", "|3|HAhaHahAhahaHaHaHAhahA"},
    {"HURT", "|3|iwearmysleeveslongeveninjuly"},
};

void apply(Visit& visit, Effect effect) {
  igm::PlayerRecord& p = visit.door.player;
  switch (effect) {
    case Effect::kStrength:
      p.attack = add_clamped(p.attack, 200);
      p.defense = add_clamped(p.defense, 200);
      break;
    case Effect::kVigour:
      p.hit_points = add_clamped(p.max_hit_points, 1000);
      break;
    case Effect::kNone:
      break;
  }
}

std::string_view comfort(int32_t drawn) {
  switch (drawn) {
    case 3:
      return "|2|You feel better now you got that off your chest.";
    case 2:
      return "|2|You feel as though a weight has just been lifted from your shoulders.";
    default:
      return "|2|You now realize you just said the most stupidest thing ever.";
  }
}

}  // namespace

std::string_view answer_keyword(Visit& visit, std::string_view confession) {
  for (const Keyword& keyword : kKeywords) {
    std::string word(keyword.word);
    std::string text(confession);
    if (whole_word_match(word, text) == 1) {
      apply(visit, keyword.effect);
      return keyword.reply;
    }
  }
  return {};
}

void confession(Visit& visit) {
  print(visit, "|13|You consider what you want to tell him and what not to tell him.");
  print(visit, "|2|Enter nothing to exit");
  while (true) {
    print(visit, "|10|Confess your sins: ", false);
    igm::set_colour(visit.door, 7, 0, 0);
    const std::string heard = igm::upper(igm::line_input(visit.door, " ")).substr(0, kHeard);
    // Only a line of nothing or of one blank ends it; two blanks are heard.
    if (heard.empty() || heard == " ") return;
    std::string_view reply = answer_keyword(visit, heard);
    if (reply.empty()) reply = comfort(visit.chance().draw(1, 3));
    print(visit, reply);
  }
}

}  // namespace vmoth
