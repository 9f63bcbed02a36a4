#include "ide/ide_events.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TListener {
  std::string Name;
  std::string* Log;
  TTavikIDEEvents* Bus = nullptr;
  bool RemoveSelf = false;
  void Handle(void*) {
    *Log += Name;
    if (RemoveSelf) Bus->Unregister(ETavikIDEEvent::TAB_LOADED, MakeNotifyEvent<&TListener::Handle>(this));
  }
  TNotifyEvent Event() { return MakeNotifyEvent<&TListener::Handle>(this); }
};

struct TRegistration {
  int Listener;
  bool AsFirst;
};

TEST(IDEEvents, CallOrderFollowsRegistration) {
  struct TCase {
    std::vector<TRegistration> Registrations;
    std::string Expected;
  } cases[] = {
      {{}, ""},
      {{{0, false}, {1, false}}, "BA"},           // newest first
      {{{0, false}, {1, false}, {2, true}}, "BAC"},  // AsFirst runs last
      {{{0, false}, {0, false}}, "A"},            // no duplicates
      {{{0, false}, {1, false}, {0, false}}, "AB"},  // re-adding moves to the end
      {{{0, false}, {1, false}, {1, true}}, "AB"},   // and AsFirst moves to the front
  };
  for (const TCase& c : cases) {
    TTavikIDEEvents bus;
    std::string log;
    TListener listeners[3] = {{"A", &log}, {"B", &log}, {"C", &log}};
    for (const TRegistration& r : c.Registrations)
      bus.Register(ETavikIDEEvent::TAB_LOADED, listeners[r.Listener].Event(), r.AsFirst);
    bus.Notify(ETavikIDEEvent::TAB_LOADED, nullptr);
    bus.Notify(ETavikIDEEvent::RESERVED, nullptr);
    EXPECT_EQ(log, c.Expected);
  }
}

TEST(IDEEvents, HandlersMayUnregisterDuringTheWalk) {
  TTavikIDEEvents bus;
  std::string log;
  TListener a{"A", &log, &bus}, b{"B", &log, &bus, true}, c{"C", &log, &bus};
  for (TListener* l : {&a, &b, &c}) bus.Register(ETavikIDEEvent::TAB_LOADED, l->Event());
  bus.Notify(ETavikIDEEvent::TAB_LOADED, nullptr);
  EXPECT_EQ(log, "CBA");
  log.clear();
  bus.Notify(ETavikIDEEvent::TAB_LOADED, nullptr);
  EXPECT_EQ(log, "CA");
  bus.Unregister(ETavikIDEEvent::TAB_LOADED, b.Event());  // absent: nothing happens
  EXPECT_EQ(bus.HandlerCount(ETavikIDEEvent::TAB_LOADED), 2u);
}

TEST(IDEEvents, ManagedRegistrationEndsWithItsOwner) {
  TTavikIDEEvents bus;
  std::string log;
  TListener a{"A", &log};
  {
    auto managed = bus.RegisterManaged(ETavikIDEEvent::TAB_CHANGE, a.Event());
    bus.Notify(ETavikIDEEvent::TAB_CHANGE, nullptr);
  }
  bus.Notify(ETavikIDEEvent::TAB_CHANGE, nullptr);
  EXPECT_EQ(log, "A");
}

TEST(IDEEvents, HandlerExceptionEndsTheNotification) {
  TTavikIDEEvents bus;
  std::string log;
  TListener a{"A", &log};
  struct TThrower {
    void Handle(void*) { throw std::runtime_error("x"); }
  } thrower;
  bus.Register(ETavikIDEEvent::TAB_ADDED, a.Event());
  bus.Register(ETavikIDEEvent::TAB_ADDED, MakeNotifyEvent<&TThrower::Handle>(&thrower));
  EXPECT_THROW(bus.Notify(ETavikIDEEvent::TAB_ADDED, nullptr), std::runtime_error);
  EXPECT_EQ(log, "");
}

}  // namespace
