# The include rules that cmake/check_includes.cmake enforces (CTest runs it as
# Includes.*; see tests/CMakeLists.txt).

# ---- engine ----
# A module's private headers live in engine/<module>/internal/. Only the
# module's own files include them (and its tests, which may look inside).
# Private headers still outside internal/, each a forwarder into it, kept only
# while a caller outside the module moves off them: including one is the same
# violation as including what it forwards to. None today.
set(ZR_PRIVATE_FORWARDERS)

# Violations known and being removed elsewhere ("<file>|<included header>"):
# reported but not failing. An entry that no longer occurs fails the check, so
# the list cannot outlive its reason: delete the entry (and a forwarder above
# nothing includes any more) then.
# None today.
set(ZR_KNOWN_ENGINE_VIOLATIONS)

# Nothing in engine/ includes these: the engine knows nothing of the game.
set(ZR_ENGINE_FORBIDDEN_ROOTS game apps tools)

# ---- game ----
# The folders of game/, top to bottom. A file in one may include headers of the
# folders below it (and of its own), never of one above.
set(ZR_GAME_ORDER
    shell       # start-up, level sequencing, the composition root
    ui          # HUD, screens, hub and shop, settings
    characters  # rig, mover, player, companion, monsters
    world       # level controller, rooms, doors, crates, pick-ups
    camera      # game and mini-map cameras
    fog         # fog of war
    effects     # effect player
    audio       # sound events and player
    analytics   # analytics events
    save)       # saved record, persisted wrappers

# Leaves know only the engine; the pairs below are the exceptions (from -> to).
set(ZR_GAME_LEAVES fog effects audio analytics save)
set(ZR_GAME_LEAF_EXCEPTIONS "analytics->save")
