-- Run by ardour-session.sh in Ardour's headless Lua session tool. A MIDI track with the plug-in as
-- its instrument on the Dummy backend: the host selects the plug-in's program "Ardour Piano"
-- (a stored preset whose layer plays a SoundFont), then plays a note into the track. The track's
-- meter must stay silent before the note and show the note afterwards.
--
-- Ardour 7.3's Lua API has no way to make a MIDI source, so no MIDI region can be drawn from a
-- script; the note goes in through the track's immediate-event input, the path of Ardour's own
-- virtual keyboard, and is rendered by the plug-in in the track's process callback.
function say(...) print(...) io.stdout:flush() end
function fail(text) say("FAIL: " .. text) close_session() os.exit(1) end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if backend == nil then fail("no Dummy backend") end
local session = create_session(os.getenv("MVS_ARDOUR_SESSION"), "mvs", 48000)
if session == nil then fail("no session") end

local info = ARDOUR.LuaAPI.new_plugin_info("Marvessa Player", ARDOUR.PluginType.VST3)
if info:isnil() then fail("Ardour does not list the plug-in") end
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "mvs",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
if tracks:size() ~= 1 then fail("no MIDI track with the plug-in") end
local track = tracks:front()
local plugin = track:nth_plugin(0):to_insert():plugin(0)
say("instrument: " .. plugin:name())

local function level()
  local meter = track:peak_meter()
  -- The meter's channel 0 is the track's MIDI; 1 and 2 are the plug-in's two outputs (dB).
  return math.max(meter:meter_level(1, ARDOUR.MeterType.MeterPeak), meter:meter_level(2, ARDOUR.MeterType.MeterPeak))
end

local program = plugin:preset_by_label("Ardour Piano")
if program == nil then fail("the stored preset is not among the plug-in's programs") end
if not plugin:load_preset(program) then fail("Ardour could not select the program") end

ARDOUR.LuaAPI.usleep(300000)
local before = level()
say("level before the note: " .. before .. " dB")
if before > -90 then fail("sound before any note") end

local midiTrack = track:to_track():to_midi_track()
local noteOn = C.ByteVector(); noteOn:add({ 0x90, 60, 110 })
local noteOff = C.ByteVector(); noteOff:add({ 0x80, 60, 0 })
-- The program's instrument loads on the plug-in's loader thread; give it a generous while.
local heard = -math.huge
for attempt = 1, 40 do
  midiTrack:write_immediate_event(Evoral.EventType.MIDI_EVENT, noteOn:size(), noteOn:to_array())
  for i = 1, 5 do
    ARDOUR.LuaAPI.usleep(40000)
    heard = math.max(heard, level())
  end
  midiTrack:write_immediate_event(Evoral.EventType.MIDI_EVENT, noteOff:size(), noteOff:to_array())
  if heard > -60 then break end
  ARDOUR.LuaAPI.usleep(100000)
end
say("level with the note: " .. heard .. " dB")
if heard <= -60 then fail("the note rendered no sound") end

close_session()
say("PASS")
