// Event 61-70: the man who bets 25,000 gold on a number from 1 to 50.
#include "igm/input.h"
#include "igm/news.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/events/event_parts.h"
#include "vmoth/helpers.h"

namespace vmoth::events {
namespace {

// One amount serves the check, the win and the loss. The man's words spell out 25,000 themselves,
// as they do the four tries, so a change to either constant needs the text changed too.
constexpr int32_t kStake = 25000;
constexpr int kTries = 4;

}  // namespace

void number_guessing_man(Visit& visit) {
  const std::string quote(1, '"');
  print(visit, "|2|You are singled over by a man in the corner.");
  print(visit, "|2|You walk over to him and he begins to talk to you.");
  print(visit, "|13|" + quote + "I'll give you 25,000 in gold if you can");
  print(visit, "|13|guess what number i'm thinking of," + quote + " |2|he says,");
  print(visit, "|13|" + quote + "if you loose, you owe me the money!" + quote);
  print(visit, "|2|You get four tries.  The number is between 1 and 50.");
  print(visit, "|10|Play the game with the man [N/y]? ", false);
  const std::string answer = event_answer(visit);
  print(visit, "");
  print(visit, "|3|");
  // Any answer but Y, in either case, declines, which matches the capital N in the prompt.
  if (igm::upper(answer) != "Y") {
    print(visit, "|10|You tell the man to leave you alone and you walk away.");
    return;
  }
  // Checked before the draw, so that a loss can always be paid in full.
  if (visit.door.player.gold < kStake) {
    print(visit, "|13|You tell the man you don't have the money and you walk off.");
    return;
  }
  guessing_game(visit, visit.chance().draw(1, 50));
}

// Does not look at the gold itself: number_guessing_man has made sure of the stake before it
// calls. With secret 30, the guesses 25, 40 and "abc" bring "higher", "lower" and "Eh?", and a
// fourth guess of 30 still wins.
void guessing_game(Visit& visit, int32_t secret) {
  igm::Door& door = visit.door;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    print(visit, "|10|Please enter your guess:", false);
    igm::set_colour(door, 7, 0, 0);
    const std::string line = igm::line_input(door, " ");
    print(visit, "");
    // Text with a non-digit comes back as -1 and an empty line as 0, so both fail the range test
    // below. Such a guess costs a try like any other.
    const int32_t guess = decimal_to_long(line);
    if (guess < 1 || guess > 50) {
      print(visit, "|2|Eh?  That aint it...");
    } else if (guess == secret) {
      print(visit, "|10|You got it!");
      igm::news_entry(door,
                      "`5" + news_name(visit) + "`5 won some money on a game at Velvet Moth!");
      door.player.gold = add_clamped(door.player.gold, kStake);
      // Leaves before the loss is taken after the loop.
      return;
    } else if (guess < secret) {
      print(visit, "|2|It's higher than that.");
    } else {
      print(visit, "|2|It's lower than that.");
    }
  }
  print(visit, "|2|Sorry, you didn't guess it correctly.");
  door.player.gold = add_clamped(door.player.gold, -kStake);
}

}  // namespace vmoth::events
