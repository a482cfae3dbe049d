ardour {
	["type"]    = "dsp",
	name        = "MVS Retriggered Note",
	category    = "Utility",
	license     = "MIT",
	author      = "Marvessa tests",
	description = [[Strikes A4 every half second: Ardour 7.3's Lua cannot draw a MIDI region, and an export needs notes to render]]
}
function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } } end
local rate = 48000
local counter = 0
function dsp_init (r) rate = r end
function dsp_run (_, _, n_samples)
	local period = math.floor (rate / 2)
	local out = 1
	for _, b in pairs (midiin) do midiout[out] = { time = b["time"], data = b["data"] }; out = out + 1 end
	if counter < n_samples then
		midiout[out] = { time = counter + 1, data = { 0x80, 69, 0 } }; out = out + 1
		midiout[out] = { time = counter + 1, data = { 0x90, 69, 100 } }; out = out + 1
		counter = counter + period
	end
	counter = counter - n_samples
end
