-- Run by ardour-session.sh in Ardour's headless Lua session tool: the musician's round trip. Phase
-- "create": a MIDI track with the plug-in, the host's program "Ardour Piano", transposition +5 and
-- a lower master reverb, saved. Phase "reopen" (once per process, as a musician reopens a project;
-- the session tool itself crashes now and then when it reopens in the process that closed): the
-- session must show the tweaks, export a rendering (the notes come from a small Lua processor in
-- front of the instrument) and is saved again. ardour-session.sh measures each export's pitch.
function say(...) print(...) io.stdout:flush() end
function fail(text) say("FAIL: " .. text) close_session() os.exit(1) end

local folder = os.getenv("MVS_ARDOUR_SESSION")
local exports = os.getenv("MVS_ARDOUR_EXPORTS")
local phase = os.getenv("MVS_ARDOUR_PHASE") or "create"
local round = os.getenv("MVS_ARDOUR_ROUND") or "1"
local transposeUp5 = 17 / 24 -- -12..12 in 24 steps
local lowReverb = 0.1
-- Ardour's "WAV @ session-rate" export preset.
local wavPreset = "75969a1c-3133-4694-864b-a1fa50e43348"

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if backend == nil then fail("no Dummy backend") end

-- The track's plug-in insert and the indices of the two tweaked parameters.
local function instrument()
  local route = Session:route_by_name("mvs")
  if route:isnil() then fail("the track is gone") end
  for i = 0, 8 do
    local proc = route:nth_plugin(i)
    if proc:isnil() then break end
    local insert = proc:to_insert()
    if insert:plugin(0):name() == "Marvessa Player" then
      local found = {}
      local plugin = insert:plugin(0)
      for p = 0, plugin:parameter_count() - 1 do
        local label = plugin:parameter_label(plugin:nth_parameter(p, true))
        if label == "Transpose" or label == "Master Reverb" then found[label] = p end
      end
      return route, insert, found["Transpose"], found["Master Reverb"]
    end
  end
  fail("the track has no Marvessa Player")
end

local function level(route)
  local meter = route:peak_meter()
  return math.max(meter:meter_level(1, ARDOUR.MeterType.MeterPeak), meter:meter_level(2, ARDOUR.MeterType.MeterPeak))
end

-- The instrument loads on the plug-in's own threads; the note processor strikes twice a second.
local function waitForSound(route)
  for attempt = 1, 100 do
    ARDOUR.LuaAPI.usleep(100000)
    if level(route) > -60 then return end
  end
  fail("the instrument never sounded")
end

if phase == "create" then
  if create_session(folder, "mvs", 48000) == nil then fail("no session") end
  local info = ARDOUR.LuaAPI.new_plugin_info("Marvessa Player", ARDOUR.PluginType.VST3)
  if info:isnil() then fail("Ardour does not list the plug-in") end
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "mvs",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  if tracks:size() ~= 1 then fail("no MIDI track with the plug-in") end
  local notes = ARDOUR.LuaAPI.new_luaproc(Session, "MVS Retriggered Note")
  if notes:isnil() then fail("the note processor is not installed") end
  tracks:front():add_processor_by_index(notes, 0, nil, true)

  local route, insert, transpose, reverb = instrument()
  if transpose == nil or reverb == nil then fail("the plug-in lists no Transpose or Master Reverb") end
  local program = insert:plugin(0):preset_by_label("Ardour Piano")
  if program == nil then fail("the stored preset is not among the plug-in's programs") end
  if not insert:plugin(0):load_preset(program) then fail("Ardour could not select the program") end
  waitForSound(route)
  ARDOUR.LuaAPI.set_processor_param(insert, transpose, transposeUp5)
  ARDOUR.LuaAPI.set_processor_param(insert, reverb, lowReverb)
  ARDOUR.LuaAPI.usleep(200000)
  Session:save_state("", false, false, false, false, false)
  close_session()
  say("PASS")
  os.exit(0)
end

if load_session(folder, "mvs") == nil then fail("reopening " .. round .. " failed") end
local route, insert, transpose, reverb = instrument()
local shownTranspose = ARDOUR.LuaAPI.get_processor_param(insert, transpose, true)
local shownReverb = ARDOUR.LuaAPI.get_processor_param(insert, reverb, true)
say(string.format("reopen %s: transpose %.4f reverb %.4f", round, shownTranspose, shownReverb))
if math.abs(shownTranspose - transposeUp5) > 1e-3 then fail("reopen " .. round .. " shows another transposition") end
if math.abs(shownReverb - lowReverb) > 1e-3 then fail("reopen " .. round .. " shows another reverb") end
waitForSound(route)

local export = Session:simple_export()
export:set_folder(exports .. "/" .. round)
export:set_name("reopen")
export:set_range(0, 96000)
export:set_preset(wavPreset)
if not export:run_export() then fail("export " .. round .. " failed") end
say("EXPORT " .. exports .. "/" .. round)
Session:save_state("", false, false, false, false, false)
close_session()
say("PASS")
