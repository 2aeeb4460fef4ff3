// The reference peer for our save-store format: builds the same store graphs as our C++ code from one
// shared script (samples.txt), writes them with the runtime's own binary formatter, reads files back and
// prints a canonical dump that the C++ side prints too, and times load/save for the benchmark.
//
//   mono StoreInterop.exe write SCRIPT DIR      one DIR/<sample>.bin per sample in SCRIPT
//   mono StoreInterop.exe read FILE             canonical dump of a store file
//   mono StoreInterop.exe roundtrip IN OUT      deserialise IN, serialise it again to OUT
//   mono StoreInterop.exe time FILE ITERATIONS  load and save timings (microseconds per operation)
using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace DataManager.BaseDataStorage {
[Serializable]
public class DataDict {
    public Dictionary<string, object> _dict = new Dictionary<string, object>();
}
}

namespace Pet {
[Serializable]
public class PetAliveData {
    public float AwakeTimeRemain;
    public PetAliveData(float awakeTimeRemain) { AwakeTimeRemain = awakeTimeRemain; }
}
}

namespace Packs.NotificationManager {
public class NotificationDailySchedule {
    [Serializable]
    public class SessionData {
        public DateTime time;
        public TimeSpan length;
        public SessionData(DateTime time, TimeSpan length) { this.time = time; this.length = length; }
    }
}
}

namespace StoreInteropTool {
using DataDict = DataManager.BaseDataStorage.DataDict;
using PetAliveData = Pet.PetAliveData;
using SessionData = Packs.NotificationManager.NotificationDailySchedule.SessionData;

static class Program {
    static float FloatFromBits(uint bits) { return BitConverter.ToSingle(BitConverter.GetBytes(bits), 0); }
    static uint FloatBits(float f) { return BitConverter.ToUInt32(BitConverter.GetBytes(f), 0); }
    static ulong ParseHex(string s) { return ulong.Parse(s.StartsWith("0x") ? s.Substring(2) : s, NumberStyles.HexNumber); }

    static object MakeDateTime(ulong raw) {
        // Set the raw word directly so every kind pattern, the ambiguous-DST one included, can be built.
        object boxed = new DateTime(0);
        FieldInfo f = typeof(DateTime).GetField("_dateData", BindingFlags.NonPublic | BindingFlags.Instance);
        f.SetValue(boxed, raw);
        return boxed;
    }
    static ulong DateTimeRaw(DateTime d) {
        FieldInfo f = typeof(DateTime).GetField("_dateData", BindingFlags.NonPublic | BindingFlags.Instance);
        return (ulong)f.GetValue(d);
    }

    // ---- the sample script ----
    static List<KeyValuePair<string, DataDict>> RunScript(string path) {
        var result = new List<KeyValuePair<string, DataDict>>();
        DataDict cur = null;
        foreach (string rawLine in File.ReadAllLines(path)) {
            string line = rawLine.Trim();
            if (line.Length == 0 || line[0] == '#') continue;
            string[] a = line.Split(new[] {' '}, StringSplitOptions.RemoveEmptyEntries);
            var d = cur == null ? null : cur._dict;
            switch (a[0]) {
                case "sample": cur = new DataDict(); result.Add(new KeyValuePair<string, DataDict>(a[1], cur)); break;
                case "int": d[a[1]] = int.Parse(a[2], CultureInfo.InvariantCulture); break;
                case "bool": d[a[1]] = a[2] == "true"; break;
                case "float": d[a[1]] = FloatFromBits((uint)ParseHex(a[2])); break;
                case "double": d[a[1]] = BitConverter.Int64BitsToDouble((long)ParseHex(a[2])); break;
                case "date": d[a[1]] = MakeDateTime(ParseHex(a[2])); break;
                case "null": d[a[1]] = null; break;
                case "remove": d.Remove(a[1]); break;
                case "plist": d[a[1]] = new List<PetAliveData>(); break;
                case "slist": d[a[1]] = new List<SessionData>(); break;
                case "alias": d[a[1]] = d[a[2]]; break;
                case "padd": ((List<PetAliveData>)d[a[1]]).Add(new PetAliveData(FloatFromBits((uint)ParseHex(a[2])))); break;
                case "sadd": ((List<SessionData>)d[a[1]]).Add(new SessionData((DateTime)MakeDateTime(ParseHex(a[2])), new TimeSpan(long.Parse(a[3], CultureInfo.InvariantCulture)))); break;
                case "addnull": ((IList)d[a[1]]).Add(null); break;
                case "addref": { var l = (IList)d[a[1]]; l.Add(((IList)d[a[2]])[int.Parse(a[3])]); break; }
                case "removeat": ((IList)d[a[1]]).RemoveAt(int.Parse(a[2])); break;
                case "insertnull": ((IList)d[a[1]]).Insert(int.Parse(a[2]), null); break;
                case "setfloat": ((List<PetAliveData>)d[a[1]])[int.Parse(a[2])].AwakeTimeRemain = FloatFromBits((uint)ParseHex(a[3])); break;
                case "clear": ((IList)d[a[1]]).Clear(); break;
                case "capacity": {
                    object l = d[a[1]];
                    l.GetType().GetProperty("Capacity").SetValue(l, int.Parse(a[2]), null);
                    break;
                }
                case "many": {
                    int n = int.Parse(a[2]);
                    for (int i = 0; i < n; i++) d[a[1] + i.ToString(CultureInfo.InvariantCulture)] = i;
                    break;
                }
                case "manypets": {
                    // manypets KEY LISTS PETS: LISTS lists of PETS records each, under KEY0 ...
                    int lists = int.Parse(a[2]), pets = int.Parse(a[3]);
                    for (int i = 0; i < lists; i++) {
                        var l = new List<PetAliveData>();
                        for (int j = 0; j < pets; j++) l.Add(new PetAliveData(j * 0.5f));
                        d[a[1] + i.ToString(CultureInfo.InvariantCulture)] = l;
                    }
                    break;
                }
                default: throw new Exception("unknown script command: " + line);
            }
        }
        return result;
    }

    // ---- canonical dump ----
    static string Quote(string s) {
        var sb = new StringBuilder("\"");
        foreach (char c in s) {
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') sb.Append(c);
            else sb.AppendFormat("\\u{0:x4}", (int)c);
        }
        return sb.Append('"').ToString();
    }

    class Ids {
        readonly Dictionary<object, int> map = new Dictionary<object, int>(new RefEq());
        public bool Seen(object o, out int id) {
            if (map.TryGetValue(o, out id)) return true;
            id = map.Count + 1;
            map[o] = id;
            return false;
        }
        class RefEq : IEqualityComparer<object> {
            public new bool Equals(object a, object b) { return ReferenceEquals(a, b); }
            public int GetHashCode(object o) { return RuntimeHelpers.GetHashCode(o); }
        }
    }

    static string DumpRecord(object r, Ids ids) {
        if (r == null) return "null";
        int id;
        if (ids.Seen(r, out id)) return "@" + id;
        var p = r as PetAliveData;
        if (p != null) return string.Format("@{0}(0x{1:x8})", id, FloatBits(p.AwakeTimeRemain));
        var s = (SessionData)r;
        return string.Format(CultureInfo.InvariantCulture, "@{0}(0x{1:x16},{2})", id, DateTimeRaw(s.time), s.length.Ticks);
    }

    static string DumpList(string kind, object list, Array items, int size, int version, Ids ids) {
        int id;
        if (ids.Seen(list, out id)) return kind + " @" + id;
        var sb = new StringBuilder();
        sb.AppendFormat(CultureInfo.InvariantCulture, "{0} @{1} size={2} cap={3} version={4} [", kind, id, size, items.Length, version);
        for (int i = 0; i < items.Length; i++) sb.Append(i == 0 ? "" : ", ").Append(DumpRecord(items.GetValue(i), ids));
        return sb.Append(']').ToString();
    }

    static T Field<T>(object o, string name) {
        return (T)o.GetType().GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(o);
    }

    static string DumpValue(object v, Ids ids) {
        if (v == null) return "null";
        if (v is int) return "Int32 " + ((int)v).ToString(CultureInfo.InvariantCulture);
        if (v is bool) return "Boolean " + ((bool)v ? "true" : "false");
        if (v is float) return string.Format("Single 0x{0:x8}", FloatBits((float)v));
        if (v is double) return string.Format("Double 0x{0:x16}", BitConverter.DoubleToInt64Bits((double)v));
        if (v is DateTime) return string.Format("DateTime 0x{0:x16}", DateTimeRaw((DateTime)v));
        if (v is List<PetAliveData> || v is List<SessionData>)
            return DumpList(v is List<PetAliveData> ? "PetList" : "SessionList", v, Field<Array>(v, "_items"),
                            Field<int>(v, "_size"), Field<int>(v, "_version"), ids);
        return "Unexpected " + v.GetType().FullName;
    }

    static string Dump(DataDict dd) {
        var d = dd._dict;
        var sb = new StringBuilder();
        var buckets = Field<int[]>(d, "_buckets");
        sb.AppendFormat(CultureInfo.InvariantCulture, "Version={0} HashSize={1} Count={2} FreeCount={3}\n", Field<int>(d, "_version"),
                        buckets == null ? 0 : buckets.Length, d.Count, Field<int>(d, "_freeCount"));
        var ids = new Ids();
        foreach (var kv in d) sb.Append(Quote(kv.Key)).Append(" = ").Append(DumpValue(kv.Value, ids)).Append('\n');
        return sb.ToString();
    }

    static DataDict Load(string path) {
        using (var s = File.OpenRead(path)) return (DataDict)new BinaryFormatter().Deserialize(s);
    }
    static void Save(string path, DataDict d) {
        using (var s = File.Create(path)) new BinaryFormatter().Serialize(s, d);
    }

    static int Main(string[] args) {
        try {
            if (args.Length == 3 && args[0] == "write") {
                foreach (var kv in RunScript(args[1])) Save(Path.Combine(args[2], kv.Key + ".bin"), kv.Value);
                return 0;
            }
            if (args.Length == 2 && args[0] == "read") {
                var o = Console.OpenStandardOutput();
                var bytes = Encoding.UTF8.GetBytes(Dump(Load(args[1])));
                o.Write(bytes, 0, bytes.Length);
                return 0;
            }
            if (args.Length == 3 && args[0] == "roundtrip") {
                Save(args[2], Load(args[1]));
                return 0;
            }
            if (args.Length == 3 && args[0] == "time") {
                int n = int.Parse(args[2]);
                byte[] file = File.ReadAllBytes(args[1]);
                var f = new BinaryFormatter();
                DataDict d = null;
                for (int i = 0; i < Math.Max(1, n / 10); i++) d = (DataDict)f.Deserialize(new MemoryStream(file));  // warm-up
                var sw = Stopwatch.StartNew();
                for (int i = 0; i < n; i++) d = (DataDict)f.Deserialize(new MemoryStream(file));
                double load = sw.Elapsed.TotalMilliseconds * 1000.0 / n;
                var ms = new MemoryStream();
                sw.Restart();
                for (int i = 0; i < n; i++) { ms.SetLength(0); f.Serialize(ms, d); }
                double save = sw.Elapsed.TotalMilliseconds * 1000.0 / n;
                Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "load_us={0:F2} save_us={1:F2} bytes={2}", load, save, file.Length));
                return 0;
            }
            Console.Error.WriteLine("usage: write SCRIPT DIR | read FILE | roundtrip IN OUT | time FILE N");
            return 2;
        } catch (Exception e) {
            Console.Error.WriteLine("error: " + e);
            return 1;
        }
    }
}
}
